// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's stages. Each works on the one MapperState and reaches the machine only through
// the Host; it changes its fields itself and tells the window through the StateView. All run on
// the window thread.
#pragma once

#include <cstdint>

#include "engine/mapper_state.h"
#include "engine/sample.h"
#include "engine/state_view.h"
#include "host/host.h"
#include "keys/virtual_keys.h"

namespace quillom {

// --- The 5 ms tick -------------------------------------------------------------------------
// Re-entry guard, one poll of the selected pad, analog-mode test, buttons, lamps, sticks, the
// dispatch stages while SimulationOn, and the live radius adjustment.
void MainTick(MapperState& s, Host& host, StateView& view);

// --- A report that changes nothing ----------------------------------------------------------
// Whether the pad's latest report leaves the engine where it is. Runs the main tick on `trial`
// (a copy of the state, made by the caller) and then, where it works, the holds stage, with
// their reads passed to `host` and every key, mouse and cursor call held back. True when they
// would have sent nothing and changed no field but the sample; `trial` then holds the new
// sample, and the real stages, run on it, would do the same. `view` is told what the tick would
// show; its Yield must run nothing (a tick yields only after it sent something, which rules the
// report out anyway). False at once within a running tick or without a pad.
bool ReportChangesOnlySample(MapperState& trial, Host& host, StateView& view);

// --- Cursor geometry -----------------------------------------------------------------------
// Centre from the clip rectangle, while CentreTracked.
void TrackCentre(MapperState& s, Host& host);
// AttackRadius := CentreX * AttackPercentInRange / the top of the attack percent's range.
void RecomputeAttackRadius(MapperState& s);
// Puts the move (attack) target onto its circle, in the direction in which it lay.
void ProjectMoveTarget(MapperState& s);
void ProjectAttackTarget(MapperState& s);
// Gives the step (dx, dy) the length r, keeping its quadrant. Leaves it alone when dy is 0.
void RescaleStep(int32_t& dx, int32_t& dy, int32_t r);
// Button 9 held: the sticks' horizontal side steps the attack percent and the walk radius,
// one a tick within their ranges, yielding after each step. A release at a yield ends none of
// them (they hold nothing); after each yield the setting takes the value last taken in range.
void AdjustRadiiLive(MapperState& s, StateView& view);
// Button 9 with button 5 released: the centre becomes the cursor position for good.
void SetCentreAtCursor(MapperState& s, Host& host, StateView& view);

// --- Sticks --------------------------------------------------------------------------------
// Stick targets, the previews, and then, while SimulationOn, placement or free movement.
void MapSticks(MapperState& s, Host& host, StateView& view);
// One accelerating relative step along `reading`.
void StepCursorRelative(MapperState& s, Host& host, const StickReading& reading);

// --- Holds (every 50 ms) -------------------------------------------------------------------
// Follow key while the move stick is deflected; stick auto-attack while the aim stick is.
void UpdateHolds(MapperState& s, Host& host);

// --- Buttons -------------------------------------------------------------------------------
// Per-button keys, auto taps and the button-9 chords. Yields after each tap's key-down and
// after each newly taken press; kStop when a yield ended the tick's output.
[[nodiscard]] AfterYield SendButtonKeys(MapperState& s, Host& host, StateView& view);
// The pad buttons that act as the left and right mouse buttons.
void SendClickButtons(MapperState& s, Host& host);

// --- D-pad and triggers --------------------------------------------------------------------
void SendTriggerKeys(MapperState& s, Host& host);
void SendDpadKeys(MapperState& s, Host& host, StateView& view);
void MoveByDpad(MapperState& s, Host& host);

// --- Output helpers ------------------------------------------------------------------------
// The pad button whose press turns the releases of buttons 1, 2, 5 and 6 into chords, and
// whose latch turns D-pad walking into direction keys.
inline constexpr int32_t kChordModifier = 9;

// A key event for a bound code. A code outside 0..255 cannot be sent and is skipped; callers
// change their held flags as if it had been.
void SendKey(Host& host, int32_t code, bool up);

// Lets go of everything the engine holds, walking the held flags of the field table (keys of
// latched buttons, an auto tap in flight, the follow key, the attack, mouse buttons, D-pad and
// trigger keys) in their release order, each key-up to the code its key-down went to, and
// clears the flags: a control still held when output resumes presses again. Runs whenever output
// stops: the program ends, the game leaves the foreground, the pad stops answering or another pad
// is chosen. Inside a tick (at a yield) the rest of that tick then sends nothing.
void ReleaseHeldOutputs(MapperState& s, Host& host);

// Output is switched on or off (game detection). A turn from on to off lets go of everything
// held, as ReleaseHeldOutputs does.
void SetSimulationOn(MapperState& s, Host& host, bool on);

// The holds stage stops running (the pad left analog mode): lets go of the stick attack and
// of the follow key while that stage owns it (D-pad movement off).
void ReleaseStickHolds(MapperState& s, Host& host);

} // namespace quillom
