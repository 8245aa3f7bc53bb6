// The host as the main window hands it to the engine: it passes everything through until the
// program ends, and from then on drops input synthesis. A close answered in the middle of a
// tick (at a yield) lets that tick finish; nothing it would still send reaches the game after
// the held keys and buttons were released.
//
// It also keeps its own record of the keys and mouse buttons that are down right now, as the
// operating system sees them from what went through here. The engine lets go of what it knows
// it holds; the end of the program then lets go of whatever this record still shows, which
// covers a key the engine lost track of, and hosts (Windows) that keep no record of their own.
#pragma once

#include "host/held_outputs.h"
#include "host/host.h"

namespace quillom {

class OutputGate final : public Host {
public:
    explicit OutputGate(Host& host) : host_(host) {}
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // The keys and mouse buttons down by what went through here.
    const HeldOutputs& Held() const { return held_; }

    // Sends the up event of every key and mouse button still down (keys in ascending order,
    // then the left button, then the right), and clears the record. Nothing once closed.
    void ReleaseAllDown() {
        if (!closed_) {
            ReleaseHeld(held_, host_);
        }
    }

    // How many key, mouse and cursor outputs went out so far.
    uint64_t Outputs() const { return outputs_; }
    // Whether the last read of a pad found it answering.
    bool LastReadAnswered() const { return last_read_answered_; }

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return host_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        const uint32_t result = host_.joyGetPosEx(id, info);
        last_read_answered_ = result == kJoyNoError;
        return result;
    }
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        if (closed_) {
            return;
        }
        ++outputs_;
        host_.keybd_event(vk, scan, flags, extra);
        NoteKeyEvent(held_, vk, flags);
    }
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        if (closed_) {
            return;
        }
        ++outputs_;
        host_.mouse_event(flags, dx, dy, data, extra);
        NoteMouseEvent(held_, flags);
    }
    bool SetCursorPos(int32_t x, int32_t y) override {
        if (closed_) {
            return false;
        }
        ++outputs_;
        return host_.SetCursorPos(x, y);
    }
    bool GetCursorPos(Point& p) override { return host_.GetCursorPos(p); }
    bool GetClipCursor(Rect& r) override { return host_.GetClipCursor(r); }
    std::string ForegroundTitle() override { return host_.ForegroundTitle(); }
    int PadWakeDescriptor(uint32_t id) override { return host_.PadWakeDescriptor(id); }
    bool DrainPadWake(uint32_t id) override { return host_.DrainPadWake(id); }

private:
    Host& host_;
    bool closed_ = false;
    HeldOutputs held_;
    uint64_t outputs_ = 0;
    bool last_read_answered_ = false;
};

} // namespace quillom
