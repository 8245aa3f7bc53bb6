// SPDX-License-Identifier: GPL-3.0-or-later
// The 50 ms holds: the follow key while the move stick is deflected, and the stick
// auto-attack (right button, or Shift with the left button in ranged mode).
#include "engine/engine.h"

namespace quillom {

void UpdateHolds(MapperState& s, Host& host) {
    if (s.PadId == kNoPad || host.joyGetPosEx(uint32_t(s.PadId), s.Sample) != kJoyNoError) {
        return;
    }
    // Fresh stick targets, before any projection; the next main tick projects its own.
    SetStickTarget(s, ReadStick(s, MoveStick(s)), s.WalkRadius, s.MoveX, s.MoveY);
    SetStickTarget(s, ReadStick(s, AimStick(s)), s.AttackRadius, s.AttackX, s.AttackY);

    if (!s.DpadMoves) {
        const bool move_centred = s.MoveX == s.CentreX && s.MoveY == s.CentreY;
        if (move_centred) {
            if (s.FollowHeld) {
                SendKey(host, s.HeldFollowKey, true);
                s.FollowHeld = false;
            }
        } else if (!s.FollowHeld) {
            s.HeldFollowKey = s.FollowKey;
            SendKey(host, s.HeldFollowKey, false);
            s.FollowHeld = true;
        }
    }

    const bool aim_centred = s.AttackX == s.CentreX && s.AttackY == s.CentreY;
    if (aim_centred || !s.MouseLocked) {
        // Released even when auto-attack was switched off in the meantime (the button-9 chord
        // does that while attacking): otherwise Shift and the left button of a ranged attack
        // would stay down until auto-attack came back on.
        if (s.AutoAttackHeld) {
            if (s.ShiftAttackHeld) {
                SendKey(host, kVkShift, true);
                host.mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
                s.ShiftAttackHeld = false;
            }
            // Sent even when this stage pressed no right button (ranged attack).
            host.mouse_event(kMouseEventRightUp, 0, 0, 0, 0);
            s.AutoAttackHeld = false;
        }
    } else if (s.StickAutoAttack && !s.AutoAttackHeld) {
        if (!s.RangedMode) {
            host.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
        } else if (!ButtonLatched(s, s.RightClickButton)) {
            SendKey(host, kVkShift, false);
            host.mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
            s.ShiftAttackHeld = true;
        }
        // A ranged attack while the right click button is held presses nothing, so that the
        // player's right-button skill is used; the decision still counts as taken.
        s.AutoAttackHeld = true;
    }
}

} // namespace quillom
