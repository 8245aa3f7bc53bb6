// Arbitrary profile values and pad samples through every engine stage on the simulated host.
// The first bytes set the profile (any int32 a hand-edited file could hold), the rest is a
// stream of pad changes and timer expiries; yields run the holds stage in the middle of ticks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "host/sim/sim_host.h"
#include "support/fake_controls.h"

namespace {

using namespace quillom;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | Byte();
        }
        return v;
    }
    int32_t Int() { return int32_t(Word()); }
    // Mostly small, sometimes anything: keeps the stages on their ordinary paths too.
    int32_t Value() {
        const uint8_t kind = Byte();
        return (kind & 3) == 0 ? Int() : int32_t(kind) - 64;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void ReadProfile(Reader& in, MapperState& s) {
    s.FollowKey = in.Value();
    for (int32_t k = 1; k <= kPadButtons; k += 1 + (in.Byte() & 7)) {
        s.ButtonKeys[k] = in.Value();
        s.ButtonAuto[k] = (in.Byte() & 1) != 0;
    }
    s.LeftClickButton = in.Value();
    s.RightClickButton = in.Value();
    s.PovUpKey = in.Value();
    s.PovDownKey = in.Value();
    s.TriggerKey1 = in.Value();
    const uint8_t flags = in.Byte();
    s.RightStickMoves = flags & 1;
    s.SwapLeftAxes = flags & 2;
    s.SwapRightAxes = flags & 4;
    s.StickAutoAttack = flags & 8;
    s.RangedMode = flags & 16;
    s.DpadMoves = flags & 32;
    s.ExtendedAxis = flags & 64;
    s.MouseLocked = flags & 128;
    for (int32_t k = 1; k <= kPovAngleCount; ++k) {
        if (in.Byte() & 1) {
            s.PovAngles[k] = in.Int();
        }
    }
    s.AttackPercent = in.Value();
    s.MouseSpeed = in.Value();
    s.WalkRadius = in.Value();
    s.Trigger1Rest = in.Value();
    s.Trigger2Rest = in.Value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    ReadProfile(in, s);
    test::FakeControls ui(s);
    SimHost host;
    host.SetLogging(false);
    host.SetClip({0, 0, in.Int(), in.Int()});
    host.SetCursor(in.Int(), in.Int());
    host.PlugPad(0, RestingPadReading());
    s.PadId = 0;
    s.SimulationOn = true;
    TrackCentre(s, host, ui);
    bool holds_in_yield = false;
    ui.on_yield = [&] {
        if (holds_in_yield) {
            UpdateHolds(s, host);
        }
    };

    JoyInfoEx& pad = host.PadReading(0);
    uint32_t* const fields[] = {&pad.dwXpos, &pad.dwYpos, &pad.dwZpos,    &pad.dwRpos,
                                &pad.dwUpos, &pad.dwVpos, &pad.dwButtons, &pad.dwPOV};
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
        case 0:
        case 1:
        case 2:
            *fields[in.Byte() % 8] = (op & 8) ? in.Word() : in.Byte() * 257u;
            break;
        case 3:
            UpdateHolds(s, host);
            break;
        case 4:
            holds_in_yield = !holds_in_yield;
            break;
        case 5:
            SetSimulationOn(s, host, !s.SimulationOn);
            break;
        case 6:
            TrackCentre(s, host, ui);
            break;
        default:
            break;
        }
        MainTick(s, host, ui);
    }
    ReleaseHeldOutputs(s, host);
    if (AnythingHeld(s)) {
        __builtin_trap();
    }
    return 0;
}
