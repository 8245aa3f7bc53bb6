// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine tells the window: a field it changed itself, the pad's state and the sticks'
// readings to show; and the yield that lets waiting events run in the middle of a tick.
#pragma once

#include <cstdint>

#include "engine/mapper_state.h"
#include "engine/sample.h"

namespace quillom {

// What a stage does after it yielded.
enum class AfterYield : uint8_t {
    kGoOn,
    // Everything held was let go meanwhile (output switched off, another pad chosen, the
    // program ended): the rest of the tick sends nothing and steps nothing from what it
    // decoded before, or what was let go would be pressed again.
    kStop,
};

class StateView;

// The one way a stage yields: lets the waiting window and timer events run, then says whether
// the stage may go on.
[[nodiscard]] AfterYield YieldToEvents(MapperState& s, StateView& view);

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

private:
    // Handles the window and timer events that are waiting, then returns. Stages reach it
    // only through YieldToEvents, so that none can miss what the events did.
    virtual void Yield() = 0;
    friend AfterYield YieldToEvents(MapperState& s, StateView& view);
};

} // namespace quillom
