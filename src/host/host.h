// SPDX-License-Identifier: GPL-3.0-or-later
// The operating-system services the mapper reaches: the pad, synthesized input, the cursor and
// the foreground window. Only plain values cross this interface; every call is made on the
// window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace quillom {

// Results of the pad calls, as winmm gives them.
inline constexpr uint32_t kJoyNoError = 0;
inline constexpr uint32_t kJoyErrUnplugged = 167;

// Flags of keybd_event and mouse_event.
inline constexpr uint32_t kKeyEventKeyUp = 2;
inline constexpr uint32_t kMouseEventMove = 1;
inline constexpr uint32_t kMouseEventLeftDown = 2;
inline constexpr uint32_t kMouseEventLeftUp = 4;
inline constexpr uint32_t kMouseEventRightDown = 8;
inline constexpr uint32_t kMouseEventRightUp = 16;

// The mouse buttons the mapper holds, each with its down and up flag: the one list that the
// engine's held outputs name their buttons from and that the record of what is down walks.
enum class MouseButton : uint8_t { kLeft, kRight };

struct MouseButtonEvents {
    MouseButton button;
    uint32_t down;
    uint32_t up;
};

// In the order of MouseButton, which is also the order in which a release of all of them goes
// out.
inline constexpr MouseButtonEvents kMouseButtons[] = {
    {MouseButton::kLeft, kMouseEventLeftDown, kMouseEventLeftUp},
    {MouseButton::kRight, kMouseEventRightDown, kMouseEventRightUp},
};

constexpr const MouseButtonEvents& EventsOf(MouseButton button) {
    return kMouseButtons[uint8_t(button)];
}

static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kMouseButtons); ++i) {
            if (std::size_t(kMouseButtons[i].button) != i) {
                return false;
            }
        }
        return true;
    }(),
    "kMouseButtons must list the buttons in the order of MouseButton");

// Pad sample flags: all six axes, the POV and the buttons.
inline constexpr uint32_t kJoyReturnAll = 255;
// The size the mapper announces in its sample. The record proper is 52 bytes; the sample
// reserves 64 so that a driver which believes the announced size writes into owned memory.
inline constexpr uint32_t kSampleSize = 64;

// winmm JOYINFO: the presence test's scratch record.
struct JoyInfo {
    uint32_t wXpos = 0;
    uint32_t wYpos = 0;
    uint32_t wZpos = 0;
    uint32_t wButtons = 0;
};

// winmm JOYINFOEX, laid out field for field, followed by the room up to kSampleSize.
struct JoyInfoEx {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwXpos = 0;
    uint32_t dwYpos = 0;
    uint32_t dwZpos = 0;
    uint32_t dwRpos = 0;
    uint32_t dwUpos = 0;
    uint32_t dwVpos = 0;
    uint32_t dwButtons = 0;
    uint32_t dwButtonNumber = 0;
    uint32_t dwPOV = 0;
    uint32_t dwReserved1 = 0;
    uint32_t dwReserved2 = 0;
    uint32_t room[3] = {};

    friend bool operator==(const JoyInfoEx&, const JoyInfoEx&) = default;
};
static_assert(sizeof(JoyInfoEx) == kSampleSize);

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Presence test. Returns kJoyNoError when a pad answers at `id`; callers do not read `info`.
    virtual uint32_t joyGetPos(uint32_t id, JoyInfo& info) = 0;

    // Reads the pad at `id` into `info`, leaving dwSize and dwFlags as the caller set them.
    // kJoyNoError means the sample is valid: axes 0..65535, bit k-1 of dwButtons is button k,
    // dwButtonNumber counts the buttons down, dwPOV is hundredths of a degree clockwise from up
    // or 65535 when centred. On any other result `info` is left as it was.
    virtual uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) = 0;

    // One key event to the foreground window, as if typed. `flags` is 0 (down) or
    // kKeyEventKeyUp. The mapper always passes scan code 0 and extra 0; a host that sends scan
    // codes takes the key's own for 0, as a keyboard would send it.
    virtual void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) = 0;

    // kMouseEventMove moves the cursor by (dx, dy); the button flags press or release a button
    // where the cursor stands (dx = dy = 0).
    virtual void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                             uintptr_t extra) = 0;

    // Afterwards the cursor stands at (x, y) in screen pixels. Callers ignore the result.
    virtual bool SetCursorPos(int32_t x, int32_t y) = 0;

    // Fills `p` with the cursor's screen position; false when it cannot be read.
    virtual bool GetCursorPos(Point& p) = 0;

    // Fills `r` with the rectangle that confines the cursor (the whole screen when nothing
    // does); false when it cannot be read. Callers use right and bottom.
    virtual bool GetClipCursor(Rect& r) = 0;

    // The title of the window in front, in UTF-8; empty when there is none or it has no title.
    virtual std::string ForegroundTitle() = 0;

    // Outputs of one stage go out together. While batching, a host may keep the keys, clicks
    // and cursor placements it was given back, in their order, and sends them all once
    // batching ends; otherwise each goes out at once. A stage that places the cursor for both
    // sticks then costs the display server one wake-up, not two. Hosts whose outputs cannot
    // wait (or need not) ignore it.
    virtual void SetBatching(bool batching) { (void)batching; }
    virtual bool Batching() const { return false; }

    // Waking on the pad rather than polling it. A descriptor that turns readable whenever the
    // pad at `id` reports, and on an error or hang-up when it goes away, so that an event loop
    // can sleep on it while nothing else changes; -1 when that pad has none (it is then
    // polled). On Linux a file descriptor; on Windows an event handle (HandleToLong), signalled
    // until drained. The host keeps it open until the pad goes or DrainPadWake fails; callers only
    // wait on it and drain it, and ask again after the pad at `id` may have changed.
    virtual int PadWakeDescriptor(uint32_t id) {
        (void)id;
        return -1;
    }
    // Whether the pad's readers may still give the state from before the pad's latest report
    // on its descriptor (they take the report through a path of their own): while they may,
    // the ticks keep running, so that a report read early is not taken for one that changed
    // nothing. False where the descriptor's reports are the very ones the pads are read from.
    virtual bool PadReportSettling(uint32_t id) {
        (void)id;
        return false;
    }
    // Reads away whatever waits on the pad's descriptor, without looking at it. False when
    // there is none or it failed (the pad went away): it is closed then, and a later
    // PadWakeDescriptor opens the pad's node again.
    virtual bool DrainPadWake(uint32_t id) {
        (void)id;
        return false;
    }
};

// Batching set for a scope (Host::SetBatching), and back to what it was when the scope ends:
// the outputs a stage queued go out then, and a yield inside the stage lets them out first.
class OutputBatch {
public:
    OutputBatch(Host& host, bool batching) : host_(host), was_batching_(host.Batching()) {
        host_.SetBatching(batching);
    }
    ~OutputBatch() { host_.SetBatching(was_batching_); }
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

private:
    Host& host_;
    bool was_batching_;
};

// The host of the platform the program was built for. Defined in exactly one place. nullptr
// when the platform's services cannot be reached (no X display); the reason has then been
// written to standard error. OpenPlatformHost (platform_host.h) gives the reason instead.
std::unique_ptr<Host> CreatePlatformHost();

} // namespace quillom
