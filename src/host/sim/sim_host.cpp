// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated host. The cursor is a plain point: placements and relative moves go where they
// are told, unclipped, so that what the mapper asked for is what a test sees.
#include "host/sim/sim_host.h"

#include <algorithm>
#include <limits>

namespace quillom {

namespace {

// The sum is taken in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// 2147483647 + 1 stays 2147483647 instead of being signed overflow.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

std::string FormatHostEvent(const HostEvent& e) {
    switch (e.kind) {
    case HostEvent::Kind::Key:
        // Only the key-up bit decides the word; other bits in the flags leave no trace in the
        // line.
        return "key " + std::to_string(e.a) +
               ((uint32_t(e.b) & kKeyEventKeyUp) != 0 ? " up" : " down");
    case HostEvent::Kind::SetCursor:
        return "cursor " + std::to_string(e.a) + " " + std::to_string(e.b);
    case HostEvent::Kind::Mouse:
        // The whole flags word is compared, not single bits, so a move combined with a button
        // press matches no named case and is printed by the default branch with its raw number and
        // both deltas.
        switch (uint32_t(e.a)) {
        case kMouseEventMove:
            return "mouse move " + std::to_string(e.b) + " " + std::to_string(e.c);
        case kMouseEventLeftDown:
            return "mouse leftdown";
        case kMouseEventLeftUp:
            return "mouse leftup";
        case kMouseEventRightDown:
            return "mouse rightdown";
        case kMouseEventRightUp:
            return "mouse rightup";
        default:
            return "mouse flags " + std::to_string(e.a) + " " + std::to_string(e.b) + " " +
                   std::to_string(e.c);
        }
    }
    return {};
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\nb" the first pass finds end = 1 and stores "a", start becomes 2, the next search
    // finds nothing, and the piece after the loop is "b". A '\r' before the line end stays in its
    // line.
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.emplace_back(text.substr(start, end - start));
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

JoyInfoEx RestingPadReading() {
    JoyInfoEx r;
    r.dwXpos = r.dwYpos = r.dwZpos = r.dwRpos = r.dwUpos = r.dwVpos = 32767;
    r.dwPOV = 65535;
    return r;
}

SimHost::SimHost() = default;

// An id of 16 or more makes at() throw std::out_of_range. The failing and node flags survive
// plugging, so a pad set to fail before still fails afterwards.
void SimHost::PlugPad(uint32_t id, const JoyInfoEx& reading) {
    Pad& pad = pads_.at(id);
    pad.reading = reading;
    pad.attached = true;
}

void SimHost::UnplugPad(uint32_t id) {
    SetPadAttached(id, false);
}

void SimHost::SetPadAttached(uint32_t id, bool attached) {
    pads_.at(id).attached = attached;
}

void SimHost::SetPadFailing(uint32_t id, bool failing) {
    pads_.at(id).failing = failing;
}

// The reference points into the fixed array, so it stays valid for the host's lifetime, and it can
// be written while the pad is detached.
JoyInfoEx& SimHost::PadReading(uint32_t id) {
    return pads_.at(id).reading;
}

bool SimHost::PadAttached(uint32_t id) const {
    return id < kPadSlots && pads_[id].attached;
}

// Unlike the setters that go through at(), this one ignores an id out of range.
void SimHost::SetPadNode(uint32_t id, bool has_node) {
    if (id < kPadSlots) {
        pads_[id].node = has_node;
    }
}

bool SimHost::PadHasNode(uint32_t id) const {
    return id < kPadSlots && pads_[id].node;
}

int SimHost::PadWakeDescriptor(uint32_t id) {
    // A number no real descriptor of a test has: the host of a simulated machine opens none.
    constexpr int kStandIn = 1 << 20;
    // Pad 3 gives 1048576 + 3 = 1048579, so each id has its own number.
    return PadAttached(id) && PadHasNode(id) ? kStandIn + int(id) : -1;
}

// Nothing is consumed here: the answer stays the same until the pad is detached or loses its node.
bool SimHost::DrainPadWake(uint32_t id) {
    return PadAttached(id) && PadHasNode(id);
}

// The failing flag is not consulted and the read counter does not move; both belong to
// joyGetPosEx.
uint32_t SimHost::joyGetPos(uint32_t id, JoyInfo& info) {
    if (!PadAttached(id)) {
        return kJoyErrUnplugged;
    }
    const JoyInfoEx& r = pads_[id].reading;
    info.wXpos = r.dwXpos;
    info.wYpos = r.dwYpos;
    info.wZpos = r.dwZpos;
    info.wButtons = r.dwButtons & 0xFFFFu;
    return kJoyNoError;
}

uint32_t SimHost::joyGetPosEx(uint32_t id, JoyInfoEx& info) {
    ++pad_reads_;
    if (!PadAttached(id) || pads_[id].failing) {
        return kJoyErrUnplugged;
    }
    // The assignment below replaces the whole record, so the caller's size and flags are kept
    // aside and put back.
    const uint32_t size = info.dwSize;
    const uint32_t flags = info.dwFlags;
    info = pads_[id].reading;
    info.dwSize = size;
    info.dwFlags = flags;
    return kJoyNoError;
}

void SimHost::keybd_event(uint8_t vk, uint8_t /*scan*/, uint32_t flags, uintptr_t /*extra*/) {
    Emit({HostEvent::Kind::Key, vk, int32_t(flags), 0});
}

void SimHost::mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t /*data*/,
                          uintptr_t /*extra*/) {
    // The cursor moves before the event goes out, so a sink that asks for the position sees the
    // new one. The event carries the deltas as requested, even where the sum was clamped.
    if ((flags & kMouseEventMove) != 0) {
        cursor_.x = SaturatingAdd(cursor_.x, dx);
        cursor_.y = SaturatingAdd(cursor_.y, dy);
    }
    Emit(HostEvent::Mouse(flags, dx, dy));
}

bool SimHost::SetCursorPos(int32_t x, int32_t y) {
    cursor_ = {x, y};
    Emit(HostEvent::Cursor(x, y));
    return true;
}

bool SimHost::GetCursorPos(Point& p) {
    p = cursor_;
    return true;
}

bool SimHost::GetClipCursor(Rect& r) {
    r = clip_;
    return true;
}

std::string SimHost::ForegroundTitle() {
    return title_;
}

void SimHost::Emit(const HostEvent& e) {
    if (logging_) {
        log_.push_back(e);
    }
    if (sink_) {
        sink_(e);
    }
}

} // namespace quillom
