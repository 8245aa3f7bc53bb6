// SPDX-License-Identifier: GPL-3.0-or-later
// The sticks: targets on the move and attack circles, or free accelerating cursor movement.
#include "engine/engine.h"
#include "engine/numeric.h"

namespace quillom {

namespace {

// Turns both stick readings into screen targets, then into cursor placements or relative mouse
// moves. A stick counts as deflected only when its rounded target differs from the centre: with
// radius 100, a reading of 0.004 adds 0.4 and rounds away. Targets and previews are refreshed even
// with simulation off; speed state carries over between ticks.
bool MoveDeflected(const MapperState& s) {
    return s.MoveX != s.CentreX || s.MoveY != s.CentreY;
}

bool AimDeflected(const MapperState& s) {
    return s.AttackX != s.CentreX || s.AttackY != s.CentreY;
}

void SetTargetFrom(MapperState& s, Stick stick, const StickReading& r) {
    if (stick == MoveStick(s)) {
        SetStickTarget(s, r, s.WalkRadius, s.MoveX, s.MoveY);
    } else {
        SetStickTarget(s, r, s.AttackRadius, s.AttackX, s.AttackY);
    }
}

} // namespace

void MapSticks(MapperState& s, Host& host, StateView& view) {
    const StickReading left = ReadStick(s, Stick::Left);
    SetTargetFrom(s, Stick::Left, left);
    const StickReading right = ReadStick(s, Stick::Right);
    SetTargetFrom(s, Stick::Right, right);
    view.DrawStickPreviews(left, right);

    if (!s.SimulationOn) {
        return;
    }
    const StickReading& move = MoveStick(s) == Stick::Left ? left : right;
    const StickReading& aim = MoveStick(s) == Stick::Left ? right : left;

    if (MoveDeflected(s)) {
        if (s.DpadMoves) {
            StepCursorRelative(s, host, move);
        } else {
            ProjectMoveTarget(s);
            if (s.AnalogMode) {
                host.SetCursorPos(s.MoveX, s.MoveY);
            }
        }
    }
    // Handled after the move stick, so when both place the cursor in one tick, it ends at the
    // attack target.
    if (AimDeflected(s) && s.MouseLocked) {
        ProjectAttackTarget(s);
        if (s.AnalogMode) {
            host.SetCursorPos(s.AttackX, s.AttackY);
        }
    }
    // Letting go of the aim stick, or locking the mouse, restarts the acceleration from
    // MouseSpeed.
    if (AimDeflected(s) && !s.MouseLocked) {
        StepCursorRelative(s, host, aim);
    } else {
        s.SpeedTicks = 0;
        s.CursorSpeed = s.MouseSpeed;
    }
}

void StepCursorRelative(MapperState& s, Host& host, const StickReading& reading) {
    // Added in 64 bits; at the int32 maximum the count simply stays put.
    if (auto ticks = FitInt32(int64_t(s.SpeedTicks) + 1)) {
        s.SpeedTicks = *ticks;
    }
    // With MouseSpeed 10, the sixth tick gives 10.6, so 11; the cap below is 18.
    if (auto speed = RoundToInt32(s.MouseSpeed + s.SpeedTicks * 0.1)) {
        s.CursorSpeed = *speed;
    }
    const double cap = s.MouseSpeed * 1.8;
    if (s.CursorSpeed > cap) {
        if (auto capped = RoundToInt32(cap)) {
            s.CursorSpeed = *capped;
        }
    }
    int32_t dx = 0;
    int32_t dy = 0;
    // An axis whose product has no int32 value, such as NaN, contributes no movement.
    if (auto x = RoundToInt32(s.CursorSpeed * double(reading.h))) {
        dx = *x;
    }
    if (auto y = RoundToInt32(s.CursorSpeed * double(reading.v))) {
        dy = *y;
    }
    // Overwriting the speed does not compound, since the next tick derives it again from
    // SpeedTicks.
    if (auto length = RoundToInt32(s.CursorSpeed * reading.deflection)) {
        s.CursorSpeed = *length;
    }
    RescaleStep(dx, dy, s.CursorSpeed);
    host.mouse_event(kMouseEventMove, dx, dy, 0, 0);
}

} // namespace quillom
