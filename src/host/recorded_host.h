// SPDX-License-Identifier: GPL-3.0-or-later
// The host as the program sends through it: every call passes on to the platform's host, and one
// record follows what is down by what went out. The program's end lets go of what the record
// still shows and then closes the output, after which nothing more is sent; the guard of a
// program ended outright reads the same record, kept in memory it shares with the program.
#pragma once

#include <cstdint>
#include <string>

#include "host/held_outputs.h"
#include "host/host.h"

namespace quillom {

class RecordedHost final : public Host {
public:
    // The record lives in `held`, which the creator keeps for as long as this host is used
    // (the guard's shared memory); nullptr: it lives here.
    explicit RecordedHost(Host& host, HeldOutputs* held = nullptr);
    RecordedHost(const RecordedHost&) = delete;
    RecordedHost& operator=(const RecordedHost&) = delete;

    // The keys and mouse buttons down by what went out: a press is in it before it goes out
    // and a release leaves it only after, so that a program ended between the two never
    // leaves down something the record misses (at worst a key already up is let go again,
    // which changes nothing).
    const HeldOutputs& Held() const { return held_; }

    // Sends the up event of every key and mouse button the record shows down (keys in
    // ascending order, then the left button, then the right), then clears it. Nothing once
    // closed. These releases are not counted among Outputs.
    void ReleaseAllDown();

    // From now on no key, mouse or cursor output leaves and the record stays as it is; reads
    // still pass. A close answered in the middle of a tick (at a yield) lets that tick finish
    // without anything it would still send reaching the game.
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // How many key, mouse and cursor outputs went out so far.
    uint64_t Outputs() const { return outputs_; }
    // Whether the last read of a pad (joyGetPosEx) found it answering.
    bool LastReadAnswered() const { return last_read_answered_; }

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
    bool PadReportSettling(uint32_t id) override { return host_.PadReportSettling(id); }
    bool DrainPadWake(uint32_t id) override;
    void SetBatching(bool batching) override { host_.SetBatching(batching); }
    bool Batching() const override { return host_.Batching(); }

private:
    Host& host_;
    HeldOutputs own_;
    // own_, or the creator's.
    HeldOutputs& held_;
    bool closed_ = false;
    uint64_t outputs_ = 0;
    bool last_read_answered_ = false;
};

} // namespace quillom
