// SPDX-License-Identifier: GPL-3.0-or-later
// A pad report tried on a copy of the state: the main tick and the holds stage run as they
// would, with nothing let out, to learn whether the report changes anything they act on.
#include "engine/engine.h"

namespace quillom {

namespace {

// Reads pass to the machine; keys, mouse events and cursor placements go nowhere and are
// counted. The stages read the pad once each: every read after the first gives the first's
// answer, as the pad would if it did not report in between (a report in between wakes the
// ticks again anyway).
class HeldBackHost final : public Host {
public:
    explicit HeldBackHost(Host& host) : host_(host) {}

    uint64_t Outputs() const { return outputs_; }

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return host_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        if (!read_ || read_id_ != id) {
            read_ = true;
            read_id_ = id;
            read_sample_ = info;
            read_result_ = host_.joyGetPosEx(id, read_sample_);
        }
        if (read_result_ == kJoyNoError) {
            // The caller's size and flags stay as the caller set them.
            const uint32_t size = info.dwSize;
            const uint32_t flags = info.dwFlags;
            info = read_sample_;
            info.dwSize = size;
            info.dwFlags = flags;
        }
        return read_result_;
    }
    void keybd_event(uint8_t, uint8_t, uint32_t, uintptr_t) override { ++outputs_; }
    void mouse_event(uint32_t, int32_t, int32_t, uint32_t, uintptr_t) override { ++outputs_; }
    bool SetCursorPos(int32_t, int32_t) override {
        ++outputs_;
        return true;
    }
    bool GetCursorPos(Point& p) override { return host_.GetCursorPos(p); }
    bool GetClipCursor(Rect& r) override { return host_.GetClipCursor(r); }
    std::string ForegroundTitle() override { return host_.ForegroundTitle(); }

private:
    Host& host_;
    uint64_t outputs_ = 0;
    bool read_ = false;
    uint32_t read_id_ = 0;
    uint32_t read_result_ = kJoyNoError;
    JoyInfoEx read_sample_{};
};

} // namespace

bool ReportChangesOnlySample(MapperState& trial, Host& host, StateView& view) {
    if (trial.TickBusy || trial.PadId == kNoPad) {
        return false; // inside a running tick, or nothing to read
    }
    const MapperState before = trial;
    HeldBackHost held_back(host);
    MainTick(trial, held_back, view);
    // The holds stage runs on the next expiry of its timer wherever it works.
    if (held_back.Outputs() == 0 && trial.AnalogMode && trial.SimulationOn) {
        UpdateHolds(trial, held_back);
    }
    if (held_back.Outputs() != 0) {
        return false;
    }
    MapperState same_sample = trial;
    same_sample.Sample = before.Sample;
    return same_sample == before;
}

} // namespace quillom
