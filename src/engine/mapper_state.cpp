// The default profile and the start-up values of the mapper's state.
#include "engine/mapper_state.h"

namespace quillom {

void ApplyStartupValues(MapperState& s, int32_t mouse_speed_bar_value) {
    s.AxisCentreX = 32767;
    s.AxisCentreY = s.AxisCentreX;
    s.AxisSpanX = s.AxisCentreX;
    s.AxisSpanY = s.AxisCentreX;
    s.MouseSpeed = mouse_speed_bar_value;
    s.PadId = kNoPad;
    s.Sample.dwSize = kSampleSize;
    s.Sample.dwFlags = kJoyReturnAll;
}

void RestoreDefaults(MapperState& s) {
    s.MouseLocked = true;
    s.WalkRadius = 50;
    s.AttackRadius = 200;
    s.WalkRadiusMax = 140;
    s.FollowKey = 87;
    s.SpareKey = 0;
    s.RangedMode = false;
    s.ButtonKeys.Fill(0);
    s.ButtonAuto.Fill(false);
    s.ButtonKeys[1] = 49;
    s.ButtonKeys[2] = 50;
    s.ButtonKeys[3] = 51;
    s.ButtonKeys[4] = 52;
    s.ButtonKeys[7] = 32;
    s.ButtonKeys[8] = 81;
    s.ButtonKeys[5] = 0;
    s.ButtonKeys[6] = 0;
    s.ButtonKeys[9] = 18;
    s.ButtonKeys[10] = 27;
    s.ButtonKeys[11] = 90;
    s.ButtonKeys[12] = 9;
    s.LeftClickButton = 5;
    s.RightClickButton = 6;
    s.TriggerKey1 = 0;
    s.TriggerKey2 = 0;
    s.PovUpKey = 84;
    s.PovDownKey = 74;
    s.PovLeftKey = 83;
    s.PovRightKey = 67;
    s.RightStickMoves = false;
    s.SwapLeftAxes = false;
    s.SwapRightAxes = false;
    s.SimulateAlways = true;
    s.StickAutoAttack = true;
    for (int32_t k = 1; k <= kPovAngleCount; ++k) {
        s.PovAngles[k] = (k - 1) * 9000;
    }
    s.AttackPercent = 20;
    s.DpadMoves = false;
    s.ExtendedAxis = false;
}

bool AnythingHeld(const MapperState& s) {
    for (bool latched : s.Latched) {
        if (latched) {
            return true;
        }
    }
    return s.FollowHeld || s.AutoAttackHeld || s.ShiftAttackHeld || s.LeftClickHeld ||
           s.RightClickHeld || s.PovUpHeld || s.PovDownHeld || s.PovLeftHeld || s.PovRightHeld ||
           s.Trigger1Held || s.Trigger2Held || s.PovDownKeySent || s.HeldTapKey != 0;
}

} // namespace quillom
