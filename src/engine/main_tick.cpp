// The 5 ms tick: one poll of the selected pad and the engine's stages in their fixed order.
#include "engine/engine.h"

namespace quillom {

void MainTick(MapperState& s, Host& host, Controls& ui) {
    // A tick entered again from a yield of the running one is turned away; the running tick
    // clears the flag when it ends.
    if (s.TickBusy) {
        return;
    }
    s.TickBusy = true;
    if (s.PadId != kNoPad && host.joyGetPosEx(uint32_t(s.PadId), s.Sample) == kJoyNoError) {
        s.AnalogMode = AxesLookAnalog(s.Sample);
        DecodeButtons(s, s.Sample.dwButtons);
        ui.ShowPadState();
        MapSticks(s, host, ui);
        if (s.SimulationOn) {
            SendTriggerKeys(s, host);
            SendButtonKeys(s, host, ui);
            SendDpadKeys(s, host, ui);
            MoveByDpad(s, host);
            SendClickButtons(s, host);
        }
        AdjustRadiiLive(s, ui);
    }
    s.TickBusy = false;
}

void ReleaseHeldOutputs(MapperState& s, Host& host) {
    for (int32_t k = 1; k <= kPadButtons; ++k) {
        if (s.Latched[k]) {
            s.Latched[k] = false;
            if (s.ButtonKeys[k] >= 1) {
                SendKey(host, s.ButtonKeys[k], true);
            }
        }
    }
    if (s.FollowHeld) {
        SendKey(host, s.FollowKey, true);
        s.FollowHeld = false;
    }
    if (s.ShiftAttackHeld) {
        SendKey(host, kVkShift, true);
        host.mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
        s.ShiftAttackHeld = false;
    }
    if (s.AutoAttackHeld) {
        host.mouse_event(kMouseEventRightUp, 0, 0, 0, 0);
        s.AutoAttackHeld = false;
    }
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
    const Dir dirs[] = {{s.PovUpHeld, s.PovUpKey, true},
                        {s.PovRightHeld, s.PovRightKey, true},
                        {s.PovDownHeld, s.PovDownKey, s.PovDownKeySent},
                        {s.PovLeftHeld, s.PovLeftKey, true}};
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
        SendKey(host, s.TriggerKey1, true);
        s.Trigger1Held = false;
    }
    if (s.Trigger2Held) {
        SendKey(host, s.TriggerKey2, true);
        s.Trigger2Held = false;
    }
}

} // namespace quillom
