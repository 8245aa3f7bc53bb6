// The host as the main window hands it to the engine: it passes everything through until the
// program ends, and from then on drops input synthesis. A close answered in the middle of a
// tick (at a yield) lets that tick finish; nothing it would still send reaches the game after
// the held keys and buttons were released.
#pragma once

#include "host/host.h"

namespace quillom {

class OutputGate final : public Host {
public:
    explicit OutputGate(Host& host) : host_(host) {}
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return host_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        return host_.joyGetPosEx(id, info);
    }
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        if (!closed_) {
            host_.keybd_event(vk, scan, flags, extra);
        }
    }
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        if (!closed_) {
            host_.mouse_event(flags, dx, dy, data, extra);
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
};

} // namespace quillom
