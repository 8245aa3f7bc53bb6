// SPDX-License-Identifier: GPL-3.0-or-later
// Turning a raw pad sample into what the stages use: pressed buttons, the analog-mode test,
// and stick readings with their axis swaps and roles.
#pragma once

#include <cstdint>

#include "engine/mapper_state.h"

namespace quillom {

// One stick: h and v (about -1..1, positive right and down) and the deflection.
struct StickReading {
    float h = 0.0f;
    float v = 0.0f;
    double deflection = 0.0;
};

enum class Stick : uint8_t { Left, Right };

// (raw - centre) / span in 64-bit arithmetic, stored as a 32-bit float.
float NormaliseAxis(int32_t raw, int32_t centre, int32_t span);

// Pressed[k] := bit k-1 of buttons.
void DecodeButtons(MapperState& s, uint32_t buttons);

// The sticks are live unless two or more axes report exactly 32511.
bool AxesLookAnalog(const JoyInfoEx& sample);

// An axis DWORD handled as the signed 32-bit value the engine works with.
inline int32_t AxisValue(uint32_t raw) {
    return int32_t(raw);
}

Stick MoveStick(const MapperState& s);
Stick AimStick(const MapperState& s);

// The reading of one physical stick from s.Sample, after its swap and ExtendedAxis.
StickReading ReadStick(const MapperState& s, Stick stick);

// A stick's target around the centre: (CentreX + radius * h, CentreY + radius * v). A
// coordinate that does not fit in int32 leaves that field as it was.
void SetStickTarget(const MapperState& s, const StickReading& r, int32_t radius, int32_t& x,
                    int32_t& y);

// Pressed[k] for a button number that may come from a hand-edited profile: a number outside
// 1..32 is a button that is never pressed. Likewise for Latched.
bool ButtonPressed(const MapperState& s, int32_t k);
bool ButtonLatched(const MapperState& s, int32_t k);

} // namespace quillom
