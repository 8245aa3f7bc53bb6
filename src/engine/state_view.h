// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine tells the window: a field it changed itself, the pad's state and the sticks'
// readings to show; and the yield that lets waiting events run in the middle of a tick.
#pragma once

#include "engine/mapper_state.h"
#include "engine/sample.h"

namespace quillom {

class StateView {
public:
    virtual ~StateView() = default;

    // The engine changed the field (a button-9 chord, the live radius adjustment, the cursor
    // lock, the end of centre tracking). The window shows it, and what its control does on a
    // change has run, before this returns.
    virtual void FieldChanged(const FieldMember& field) = 0;

    // The lamps, from Pressed, Sample and the trigger rests.
    virtual void ShowPadState() = 0;
    // The two stick drawings, from this tick's readings; roles come from RightStickMoves.
    virtual void DrawStickPreviews(const StickReading& left, const StickReading& right) = 0;

    // Handles the window and timer events that are waiting, then returns.
    virtual void Yield() = 0;
};

} // namespace quillom
