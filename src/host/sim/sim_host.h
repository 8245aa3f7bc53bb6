// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated host: pads, cursor, clip rectangle and foreground title held in memory, and an
// ordered log of every output call. Tests, the replay tool and the benchmarks drive it, so its
// control surface is public rather than hidden behind a factory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace quillom {

// One output call as the simulated host saw it.
struct HostEvent {
    enum class Kind : uint8_t { Key, Mouse, SetCursor };
    Kind kind = Kind::Key;
    // Key: a = virtual-key code, b = flags. Mouse: a = flags, b = dx, c = dy.
    // SetCursor: a = x, b = y.
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;

    static HostEvent KeyDown(int32_t vk) { return {Kind::Key, vk, 0, 0}; }
    static HostEvent KeyUp(int32_t vk) { return {Kind::Key, vk, int32_t(kKeyEventKeyUp), 0}; }
    static HostEvent Mouse(uint32_t flags, int32_t dx = 0, int32_t dy = 0) {
        return {Kind::Mouse, int32_t(flags), dx, dy};
    }
    static HostEvent Cursor(int32_t x, int32_t y) { return {Kind::SetCursor, x, y, 0}; }

    friend bool operator==(const HostEvent&, const HostEvent&) = default;
};

// The event as one line of the replay tool's output ("key 87 down", "mouse move 3 -4",
// "cursor 10 20").
std::string FormatHostEvent(const HostEvent& e);

// `text` split at its line ends, as the replay tool prints an item (a message box's text, an
// entry of the profile's listing) one line at a time and a recorded session compares them: a
// text without a line end is one line, and one that ends in a line end ends in an empty line.
std::vector<std::string> SplitLines(std::string_view text);

// A simulated pad's reading starts at rest: axes 32767, no button, POV centred.
JoyInfoEx RestingPadReading();

class SimHost final : public Host {
public:
    // Ids 0..kPadSlots-1 can hold a pad; any other id never answers.
    static constexpr uint32_t kPadSlots = 16;

    SimHost();

    // --- Driving the machine ---------------------------------------------------------------
    // Attaches (or re-attaches) a pad at `id` with the given reading. dwSize and dwFlags of
    // `reading` are ignored.
    void PlugPad(uint32_t id, const JoyInfoEx& reading);
    // The pad stops answering; its reading is kept for a later PlugPad or SetPadAttached.
    void UnplugPad(uint32_t id);
    void SetPadAttached(uint32_t id, bool attached);
    // A failing pad answers the presence test but every read returns kJoyErrUnplugged.
    void SetPadFailing(uint32_t id, bool failing);
    // The current reading of the pad at `id`; writable so a test can move one field.
    JoyInfoEx& PadReading(uint32_t id);
    bool PadAttached(uint32_t id) const;
    // The pad at `id` has a device node, so that it can wake a sleeping program: while it is
    // attached PadWakeDescriptor gives a stand-in number (nothing can wait on it: whoever
    // drives this host tells the program when the pad reported).
    void SetPadNode(uint32_t id, bool has_node);
    bool PadHasNode(uint32_t id) const;
    // Whether the pads' readers lag behind the latest report (PadReportSettling).
    void SetPadReportSettling(bool settling) { settling_ = settling; }

    void SetCursor(int32_t x, int32_t y) { cursor_ = {x, y}; }
    Point Cursor() const { return cursor_; }
    void SetClip(const Rect& r) { clip_ = r; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // --- Watching its output ---------------------------------------------------------------
    const std::vector<HostEvent>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Long runs switch the log off; the sink still sees every event.
    void SetLogging(bool on) { logging_ = on; }
    // Called for every output call as it happens, after it is logged.
    void SetSink(std::function<void(const HostEvent&)> sink) { sink_ = std::move(sink); }
    // How many pad reads (joyGetPosEx) were made, answered or not.
    uint64_t PadReads() const { return pad_reads_; }

    // --- Host ------------------------------------------------------------------------------
    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override;
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override;
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override;
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override;
    bool SetCursorPos(int32_t x, int32_t y) override;
    bool GetCursorPos(Point& p) override;
    bool GetClipCursor(Rect& r) override;
    std::string ForegroundTitle() override;
    int PadWakeDescriptor(uint32_t id) override;
    bool DrainPadWake(uint32_t id) override;
    bool PadReportSettling(uint32_t id) override { return PadAttached(id) && settling_; }

private:
    struct Pad {
        bool attached = false;
        bool failing = false;
        bool node = false;
        JoyInfoEx reading = RestingPadReading();
    };

    void Emit(const HostEvent& e);

    std::array<Pad, kPadSlots> pads_{};
    bool settling_ = false;
    Point cursor_{};
    Rect clip_{0, 0, 1920, 1080};
    std::string title_;
    std::vector<HostEvent> log_;
    bool logging_ = true;
    std::function<void(const HostEvent&)> sink_;
    uint64_t pad_reads_ = 0;
};

} // namespace quillom
