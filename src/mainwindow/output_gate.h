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

#include <array>
#include <bit>
#include <cstdint>

#include "host/host.h"

namespace quillom {

class OutputGate final : public Host {
public:
    explicit OutputGate(Host& host) : host_(host) {}
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // Whether this key or mouse button is down by what was sent through here.
    bool KeyDown(uint8_t vk) const { return (keys_down_[vk / 64] >> (vk % 64) & 1) != 0; }
    bool LeftDown() const { return left_down_; }
    bool RightDown() const { return right_down_; }

    // Sends the up event of every key and mouse button still down (keys in ascending order,
    // then the left button, then the right), and clears the record. Nothing once closed.
    void ReleaseAllDown() {
        if (closed_) {
            return;
        }
        for (uint32_t word = 0; word < keys_down_.size(); ++word) {
            while (keys_down_[word] != 0) {
                const uint32_t bit = uint32_t(std::countr_zero(keys_down_[word]));
                keybd_event(uint8_t(word * 64 + bit), 0, kKeyEventKeyUp, 0);
            }
        }
        if (left_down_) {
            mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
        }
        if (right_down_) {
            mouse_event(kMouseEventRightUp, 0, 0, 0, 0);
        }
    }

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return host_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        return host_.joyGetPosEx(id, info);
    }
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        if (closed_) {
            return;
        }
        host_.keybd_event(vk, scan, flags, extra);
        const uint64_t bit = uint64_t(1) << (vk % 64);
        if ((flags & kKeyEventKeyUp) != 0) {
            keys_down_[vk / 64] &= ~bit;
        } else {
            keys_down_[vk / 64] |= bit;
        }
    }
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        if (closed_) {
            return;
        }
        host_.mouse_event(flags, dx, dy, data, extra);
        // One call may carry several button flags; they take effect in the order of their bits,
        // so a down and an up of the same button in one call leave it up.
        if ((flags & kMouseEventLeftDown) != 0) {
            left_down_ = true;
        }
        if ((flags & kMouseEventLeftUp) != 0) {
            left_down_ = false;
        }
        if ((flags & kMouseEventRightDown) != 0) {
            right_down_ = true;
        }
        if ((flags & kMouseEventRightUp) != 0) {
            right_down_ = false;
        }
    }
    bool SetCursorPos(int32_t x, int32_t y) override {
        return closed_ ? false : host_.SetCursorPos(x, y);
    }
    bool GetCursorPos(Point& p) override { return host_.GetCursorPos(p); }
    bool GetClipCursor(Rect& r) override { return host_.GetClipCursor(r); }
    std::string ForegroundTitle() override { return host_.ForegroundTitle(); }

private:
    Host& host_;
    bool closed_ = false;
    // Bit vk of the 256: that key is down.
    std::array<uint64_t, 4> keys_down_{};
    bool left_down_ = false;
    bool right_down_ = false;
};

} // namespace quillom
