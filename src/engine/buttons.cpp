// SPDX-License-Identifier: GPL-3.0-or-later
// Pad buttons: bound keys (held, or tapped each tick), the button-9 chords, and the two
// buttons that act as mouse buttons.
#include "engine/engine.h"

namespace quillom {

namespace {

// Turns the option over; the window shows it, and what the option's control does on a change
// has run when this returns.
void FlipOption(MapperState& s, StateView& view, bool MapperState::*option) {
    s.*option = !(s.*option);
    view.FieldChanged(option);
}

void RunChord(MapperState& s, Host& host, StateView& view, int32_t button) {
    switch (button) {
    case 1:
        FlipOption(s, view, &MapperState::RangedMode);
        break;
    case 2:
        FlipOption(s, view, &MapperState::DpadMoves);
        break;
    case 5:
        SetCentreAtCursor(s, host, view);
        break;
    case 6:
        FlipOption(s, view, &MapperState::StickAutoAttack);
        break;
    default:
        break;
    }
}

void FollowButton(Host& host, bool pressed, bool& held, uint32_t down, uint32_t up) {
    if (pressed) {
        if (!held) {
            held = true;
            host.mouse_event(down, 0, 0, 0, 0);
        }
    } else if (held) {
        held = false;
        host.mouse_event(up, 0, 0, 0, 0);
    }
}

} // namespace

void SendKey(Host& host, int32_t code, bool up) {
    if (code < 0 || code > 255) {
        return;
    }
    host.keybd_event(uint8_t(code), 0, up ? kKeyEventKeyUp : 0, 0);
}

AfterYield SendButtonKeys(MapperState& s, Host& host, StateView& view) {
    for (int32_t i = 1; i <= kPadButtons; ++i) {
        if (s.Pressed[i]) {
            if (s.ButtonAuto[i] && s.ButtonKeys[i] >= 1) {
                // The key-up goes to the code that went down, even if a handler that ran in
                // the yield rebound the button; a release in the yield has let go of it.
                s.HeldTapKey = s.ButtonKeys[i];
                SendKey(host, s.HeldTapKey, false);
                const AfterYield after = YieldToEvents(s, view);
                if (s.HeldTapKey != 0) {
                    SendKey(host, s.HeldTapKey, true);
                    s.HeldTapKey = 0;
                }
                if (after == AfterYield::kStop) {
                    return after;
                }
            }
            if (s.Latched[i] || s.ButtonAuto[i]) {
                continue;
            }
            s.Latched[i] = true;
            s.HeldButtonKeys[i] = s.ButtonKeys[i];
            if (s.HeldButtonKeys[i] >= 1) {
                SendKey(host, s.HeldButtonKeys[i], false);
            }
            if (YieldToEvents(s, view) == AfterYield::kStop) {
                return AfterYield::kStop;
            }
        } else {
            if (!s.Latched[i]) {
                continue;
            }
            s.Latched[i] = false;
            if (s.Pressed[kChordModifier]) {
                RunChord(s, host, view, i);
            }
            // To the code the press went down with. No test for codes below 1: an unbound 0
            // releases virtual key 0.
            SendKey(host, s.HeldButtonKeys[i], true);
        }
    }
    return AfterYield::kGoOn;
}

void SendClickButtons(MapperState& s, Host& host) {
    FollowButton(host, ButtonPressed(s, s.LeftClickButton), s.LeftClickHeld, kMouseEventLeftDown,
                 kMouseEventLeftUp);
    FollowButton(host, ButtonPressed(s, s.RightClickButton), s.RightClickHeld, kMouseEventRightDown,
                 kMouseEventRightUp);
}

} // namespace quillom
