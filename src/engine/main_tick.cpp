// SPDX-License-Identifier: GPL-3.0-or-later
// The 5 ms tick: one poll of the selected pad and the engine's stages in their fixed order; the
// stages' yield; and the releases that run when output stops.
#include "engine/engine.h"

namespace quillom {

namespace {

constexpr const StateField& kFollowHeld = FieldRow(&MapperState::FollowHeld);
constexpr const StateField& kShiftAttackHeld = FieldRow(&MapperState::ShiftAttackHeld);
constexpr const StateField& kAutoAttackHeld = FieldRow(&MapperState::AutoAttackHeld);

// Lets go of what the held flag holds, each of its elements that is set, and clears it.
void ReleaseHeldFlag(MapperState& s, Host& host, const StateField& row) {
    for (int32_t k = 1; k <= ElementCount(row.member); ++k) {
        if (!HeldAt(s, row, k)) {
            continue;
        }
        for (const HeldCode& code : row.held.holds) {
            switch (code.kind) {
            case HeldCode::Kind::kNothing:
                break;
            case HeldCode::Kind::kKeyAt:
            case HeldCode::Kind::kKey:
                SendKey(host, HeldKeyCode(s, code, k), true);
                break;
            case HeldCode::Kind::kBoundKeyAt:
                // Its key-down went out only for a code that binds.
                if (const int32_t key = HeldKeyCode(s, code, k); key >= 1) {
                    SendKey(host, key, true);
                }
                break;
            case HeldCode::Kind::kButton:
                host.mouse_event(EventsOf(code.button).up, 0, 0, 0, 0);
                break;
            }
        }
        ClearHeldAt(s, row, k);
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
                // A release at one of its yields ends the dispatch of this tick: the stages
                // after it would press again what was just let go.
                if (SendButtonKeys(s, host, view) == AfterYield::kGoOn) {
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

AfterYield YieldToEvents(MapperState& s, StateView& view) {
    view.Yield();
    return s.ReleasedInTick ? AfterYield::kStop : AfterYield::kGoOn;
}

void ReleaseHeldOutputs(MapperState& s, Host& host) {
    if (s.TickBusy) {
        s.ReleasedInTick = true;
    }
    for (const StateField* row : kHeldFlags) {
        ReleaseHeldFlag(s, host, *row);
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
        ReleaseHeldFlag(s, host, kFollowHeld);
    }
    ReleaseHeldFlag(s, host, kShiftAttackHeld);
    ReleaseHeldFlag(s, host, kAutoAttackHeld);
}

} // namespace quillom
