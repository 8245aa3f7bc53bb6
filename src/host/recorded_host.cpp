// SPDX-License-Identifier: GPL-3.0-or-later
// The host with its one record of what is down, and the close of its output.
#include "host/recorded_host.h"

namespace quillom {

namespace {

// A release leaves the record only once it has gone out: what a batching host keeps back,
// the release included, is let out first.
void LetOut(Host& host) {
    if (host.Batching()) {
        host.SetBatching(false);
        host.SetBatching(true);
    }
}

bool AnyRelease(uint32_t mouse_flags) {
    for (const MouseButtonEvents& b : kMouseButtons) {
        if ((mouse_flags & b.up) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

RecordedHost::RecordedHost(Host& host, HeldOutputs* held)
    : host_(host), held_(held != nullptr ? *held : own_) {}

void RecordedHost::ReleaseAllDown() {
    if (!closed_) {
        // Each release goes out at once, before the record is cleared.
        const OutputBatch unbatched(host_, false);
        ReleaseHeld(held_, host_);
    }
}

uint32_t RecordedHost::joyGetPos(uint32_t id, JoyInfo& info) {
    return host_.joyGetPos(id, info);
}

uint32_t RecordedHost::joyGetPosEx(uint32_t id, JoyInfoEx& info) {
    const uint32_t result = host_.joyGetPosEx(id, info);
    last_read_answered_ = result == kJoyNoError;
    return result;
}

void RecordedHost::keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) {
    if (closed_) {
        return;
    }
    ++outputs_;
    const bool up = (flags & kKeyEventKeyUp) != 0;
    if (!up) {
        NoteKeyEvent(held_, vk, flags);
    }
    host_.keybd_event(vk, scan, flags, extra);
    if (up) {
        LetOut(host_);
        NoteKeyEvent(held_, vk, flags);
    }
}

void RecordedHost::mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                               uintptr_t extra) {
    if (closed_) {
        return;
    }
    ++outputs_;
    // The presses first; after the call the flags in their order, so that a down and an up of
    // one button in one call leave it up.
    NoteMouseEvent(held_, flags & (kMouseEventLeftDown | kMouseEventRightDown));
    host_.mouse_event(flags, dx, dy, data, extra);
    if (AnyRelease(flags)) {
        LetOut(host_);
    }
    NoteMouseEvent(held_, flags);
}

bool RecordedHost::SetCursorPos(int32_t x, int32_t y) {
    if (closed_) {
        return false;
    }
    ++outputs_;
    return host_.SetCursorPos(x, y);
}

bool RecordedHost::GetCursorPos(Point& p) {
    return host_.GetCursorPos(p);
}

bool RecordedHost::GetClipCursor(Rect& r) {
    return host_.GetClipCursor(r);
}

std::string RecordedHost::ForegroundTitle() {
    return host_.ForegroundTitle();
}

int RecordedHost::PadWakeDescriptor(uint32_t id) {
    return host_.PadWakeDescriptor(id);
}

bool RecordedHost::DrainPadWake(uint32_t id) {
    return host_.DrainPadWake(id);
}

} // namespace quillom
