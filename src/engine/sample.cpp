// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the pad sample: the analog-mode test, the 32 button bits, the stick readings and
// their targets around the centre.
#include "engine/sample.h"

#include <cmath>
#include <limits>

#include "engine/numeric.h"

namespace quillom {

namespace {

struct RawStick {
    int32_t horizontal;
    int32_t vertical;
};

RawStick RawAxes(const MapperState& s, Stick stick) {
    const JoyInfoEx& in = s.Sample;
    if (stick == Stick::Left) {
        const int32_t x = AxisValue(in.dwXpos);
        const int32_t y = AxisValue(in.dwYpos);
        return s.SwapLeftAxes ? RawStick{y, x} : RawStick{x, y};
    }
    const int32_t r = AxisValue(in.dwRpos);
    const int32_t zu = AxisValue(s.ExtendedAxis ? in.dwUpos : in.dwZpos);
    return s.SwapRightAxes ? RawStick{zu, r} : RawStick{r, zu};
}

} // namespace

float NormaliseAxis(int32_t raw, int32_t centre, int32_t span) {
    const double difference = double(int64_t(raw) - int64_t(centre));
    if (span == 0) {
        // Only a hand-set span can be 0; answer as IEEE division would, without dividing.
        if (difference == 0.0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return difference > 0.0 ? std::numeric_limits<float>::infinity()
                                : -std::numeric_limits<float>::infinity();
    }
    // |difference| <= 2^32 and |span| >= 1, so the quotient always fits a float.
    return float(difference / double(span));
}

void DecodeButtons(MapperState& s, uint32_t buttons) {
    for (int32_t k = 1; k <= kPadButtons; ++k) {
        s.Pressed[k] = ((buttons >> (k - 1)) & 1u) != 0;
    }
}

bool AxesLookAnalog(const JoyInfoEx& in) {
    constexpr uint32_t kDigitalRest = 32511;
    const uint32_t axes[] = {in.dwXpos, in.dwYpos, in.dwZpos, in.dwRpos, in.dwUpos, in.dwVpos};
    int count = 0;
    for (uint32_t a : axes) {
        count += a == kDigitalRest ? 1 : 0;
    }
    return count < 2;
}

Stick MoveStick(const MapperState& s) {
    return s.RightStickMoves ? Stick::Right : Stick::Left;
}

Stick AimStick(const MapperState& s) {
    return s.RightStickMoves ? Stick::Left : Stick::Right;
}

StickReading ReadStick(const MapperState& s, Stick stick) {
    const RawStick raw = RawAxes(s, stick);
    StickReading r;
    r.h = NormaliseAxis(raw.horizontal, s.AxisCentreX, s.AxisSpanX);
    r.v = NormaliseAxis(raw.vertical, s.AxisCentreY, s.AxisSpanY);
    // The deflection divides both terms by the horizontal centre, the vertical one included.
    const double centre = double(s.AxisCentreX);
    const double dh = double(raw.horizontal) / centre - 1.0;
    const double dv = double(raw.vertical) / centre - 1.0;
    r.deflection = std::sqrt(dh * dh + dv * dv);
    return r;
}

void SetStickTarget(const MapperState& s, const StickReading& r, int32_t radius, int32_t& x,
                    int32_t& y) {
    if (auto tx = RoundToInt32(double(s.CentreX) + double(radius) * double(r.h))) {
        x = *tx;
    }
    if (auto ty = RoundToInt32(double(s.CentreY) + double(radius) * double(r.v))) {
        y = *ty;
    }
}

bool ButtonPressed(const MapperState& s, int32_t k) {
    return s.Pressed.InRange(k) && s.Pressed[k];
}

bool ButtonLatched(const MapperState& s, int32_t k) {
    return s.Latched.InRange(k) && s.Latched[k];
}

} // namespace quillom
