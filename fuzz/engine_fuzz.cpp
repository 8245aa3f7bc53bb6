// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary profile values and pad samples through every engine stage on the simulated host.
// The first bytes set the profile (any int32 a hand-edited file could hold, in any of the fields
// the profile keeps), the rest is a stream of pad changes and timer expiries; yields run the
// holds stage in the middle of ticks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <variant>

#include "engine/engine.h"
#include "host/sim/sim_host.h"
#include "support/fake_view.h"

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

// Every field the profile keeps, from the field table: one bit of the input says whether a
// field takes values from it or keeps its default. An array's elements are taken in strides,
// so that a short input still reaches the pad events.
void ReadProfile(Reader& in, MapperState& s) {
    uint8_t chosen = 0;
    int rows = 0;
    for (const StateField& field : kStateFields) {
        if (field.use != FieldUse::kProfile) {
            continue;
        }
        if (rows++ % 8 == 0) {
            chosen = in.Byte();
        }
        const bool takes_values = (chosen & 1) != 0;
        chosen >>= 1;
        if (!takes_values) {
            continue;
        }
        const bool array = IsArray(field.member);
        for (int32_t k = 1; k <= ElementCount(field.member); k += array ? 1 + (in.Byte() & 7) : 1) {
            const FieldElement element = *ElementOf(s, field.member, k);
            if (int32_t* const* number = std::get_if<int32_t*>(&element)) {
                **number = in.Value();
            } else {
                *std::get<bool*>(element) = (in.Byte() & 1) != 0;
            }
        }
    }
    // Live state a running mapper may have reached: the cursor lock and the trigger rests.
    s.MouseLocked = (in.Byte() & 1) != 0;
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
    test::FakeView ui(s);
    SimHost host;
    host.SetLogging(false);
    host.SetClip({0, 0, in.Int(), in.Int()});
    host.SetCursor(in.Int(), in.Int());
    host.PlugPad(0, RestingPadReading());
    s.PadId = 0;
    s.SimulationOn = true;
    TrackCentre(s, host);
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
            TrackCentre(s, host);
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
