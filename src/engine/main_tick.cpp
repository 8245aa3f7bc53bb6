// SPDX-License-Identifier: GPL-3.0-or-later
// The 5 ms tick: one poll of the selected pad and the engine's stages in their fixed order; and
// the releases that run when output stops.
#include "engine/engine.h"

namespace quillom {

namespace {

void ReleaseFollowKey(MapperState& s, Host& host) {
    if (s.FollowHeld) {
        SendKey(host, s.HeldFollowKey, true);
        s.FollowHeld = false;
    }
}

void ReleaseStickAttack(MapperState& s, Host& host) {
    if (s.ShiftAttackHeld) {
        SendKey(host, kVkShift, true);
        host.mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
        s.ShiftAttackHeld = false;
    }
    if (s.AutoAttackHeld) {
        host.mouse_event(kMouseEventRightUp, 0, 0, 0, 0);
        s.AutoAttackHeld = false;
    }
}

} // namespace

void MainTick(MapperState& s, Host& host, StateView& view) {
    // A tick entered again from a yield of the running one is turned away; the running tick
    // clears the flag when it ends.
    if (s.TickBusy) {
        return;
    }
    s.TickBusy = true;
    if (s.PadId != kNoPad) {
        if (host.joyGetPosEx(uint32_t(s.PadId), s.Sample) == kJoyNoError) {
            const bool was_analog = s.AnalogMode;
            s.AnalogMode = AxesLookAnalog(s.Sample);
            if (was_analog && !s.AnalogMode) {
                // The holds stage runs only in analog mode: nothing else would let go of
                // what it holds.
                ReleaseStickHolds(s, host);
            }
            DecodeButtons(s, s.Sample.dwButtons);
            view.ShowPadState();
            MapSticks(s, host, view);
            if (s.SimulationOn) {
                SendTriggerKeys(s, host);
                SendButtonKeys(s, host, view);
                // A release at one of its yields ends the dispatch of this tick.
                if (!s.ReleasedInTick) {
                    SendDpadKeys(s, host, view);
                    MoveByDpad(s, host);
                    SendClickButtons(s, host);
                }
            }
            AdjustRadiiLive(s, view);
        } else {
            // The pad stopped answering (unplugged, its battery gone): what it held is let go
            // now rather than whenever it answers again.
            ReleaseHeldOutputs(s, host);
        }
    }
    s.ReleasedInTick = false;
    s.TickBusy = false;
}

void ReleaseHeldOutputs(MapperState& s, Host& host) {
    if (s.TickBusy) {
        s.ReleasedInTick = true;
    }
    for (int32_t k = 1; k <= kPadButtons; ++k) {
        if (s.Latched[k]) {
            s.Latched[k] = false;
            if (s.HeldButtonKeys[k] >= 1) {
                SendKey(host, s.HeldButtonKeys[k], true);
            }
        }
    }
    if (s.HeldTapKey != 0) {
        SendKey(host, s.HeldTapKey, true);
        s.HeldTapKey = 0;
    }
    ReleaseFollowKey(s, host);
    ReleaseStickAttack(s, host);
    if (s.LeftClickHeld) {
        host.mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
        s.LeftClickHeld = false;
    }
    if (s.RightClickHeld) {
        host.mouse_event(kMouseEventRightUp, 0, 0, 0, 0);
        s.RightClickHeld = false;
    }
    // A held D-pad down taken without movement mode toggles the lock and sent no key.
    struct Dir {
        bool& held;
        int32_t key;
        bool sent_key;
    };
    const Dir dirs[] = {{s.PovUpHeld, s.HeldPovUpKey, true},
                        {s.PovRightHeld, s.HeldPovRightKey, true},
                        {s.PovDownHeld, s.HeldPovDownKey, s.PovDownKeySent},
                        {s.PovLeftHeld, s.HeldPovLeftKey, true}};
    for (const Dir& d : dirs) {
        if (d.held) {
            d.held = false;
            if (d.sent_key) {
                SendKey(host, d.key, true);
            }
        }
    }
    s.PovDownKeySent = false;
    if (s.Trigger1Held) {
        SendKey(host, s.HeldTriggerKey1, true);
        s.Trigger1Held = false;
    }
    if (s.Trigger2Held) {
        SendKey(host, s.HeldTriggerKey2, true);
        s.Trigger2Held = false;
    }
}

void SetSimulationOn(MapperState& s, Host& host, bool on) {
    const bool was_on = s.SimulationOn;
    s.SimulationOn = on;
    if (was_on && !on) {
        ReleaseHeldOutputs(s, host);
    }
}

void ReleaseStickHolds(MapperState& s, Host& host) {
    // In D-pad movement the follow key is MoveByDpad's, which goes on running.
    if (!s.DpadMoves) {
        ReleaseFollowKey(s, host);
    }
    ReleaseStickAttack(s, host);
}

} // namespace quillom
