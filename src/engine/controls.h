// What the engine asks of the main window: the two scroll bars it steps and reads, the centre
// tracking timer, the three check boxes the chords flip, the lock label, the live view, and the
// yield that lets waiting events run in the middle of a tick.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/sample.h"

namespace quillom {

enum class ScrollBar : uint8_t { HScroll1, HScrollWaklL };
enum class CheckBox : uint8_t { CheckYc, CheckSZYD, CheckAutoa };

class Controls {
public:
    virtual ~Controls() = default;

    // The bar's current value and its maximum.
    virtual int32_t BarValue(ScrollBar bar) const = 0;
    virtual int32_t BarMax(ScrollBar bar) const = 0;
    // Moves the bar by `delta`. A bar refuses a value outside its range: it keeps its value,
    // no handler runs, and the result is false. Otherwise the bar's change handler has run
    // (copying the value into its field and its value box) before this returns.
    virtual bool StepBar(ScrollBar bar, int32_t delta) = 0;

    // Whether Timer1 (centre tracking) runs; stopping it lasts for the rest of the run.
    virtual bool Timer1Running() const = 0;
    virtual void StopTimer1() = 0;

    // Sets the box to 1 minus its value; its click handler has run before this returns.
    virtual void FlipCheck(CheckBox box) = 0;

    // The caption of LabelMsST, in UTF-8.
    virtual void SetLabelMsSTCaption(std::string_view caption) = 0;

    // The lamps, from Pressed, Sample and the trigger rests.
    virtual void ShowPadState() = 0;
    // The two stick drawings, from this tick's readings; roles come from RightStickMoves.
    virtual void DrawStickPreviews(const StickReading& left, const StickReading& right) = 0;

    // Handles the window and timer events that are waiting, then returns.
    virtual void Yield() = 0;
};

} // namespace quillom
