// Controls without a window for the engine's tests, benchmarks and fuzzers, with the same
// range-and-handler rules as the window's bars and check boxes.
#include "support/fake_controls.h"

namespace quillom::test {

// Keeps two bars and three check boxes in step with MapperState. The constructor loads them from
// the state; after that SetBar, StepBar and FlipCheck change the control first and then copy it
// into the state, which is held by reference and must outlive this object. Drawings and yields are
// counted for the tests to read.
FakeControls::FakeControls(MapperState& s) : s_(s) {
    SetBar(ScrollBar::HScroll1, s.AttackPercent);
    // The range comes before the value because SetBar checks against it: the initial 10..100 would
    // refuse a radius of 150.
    hscroll_walk.min = kWalkRadiusMin;
    hscroll_walk.max = s.WalkRadiusMax;
    SetBar(ScrollBar::HScrollWaklL, s.WalkRadius);
    check_yc = s.RangedMode;
    check_szyd = s.DpadMoves;
    check_autoa = s.StickAutoAttack;
}

FakeControls::Bar& FakeControls::BarFor(ScrollBar bar) {
    return bar == ScrollBar::HScroll1 ? hscroll1 : hscroll_walk;
}

const FakeControls::Bar& FakeControls::BarFor(ScrollBar bar) const {
    return bar == ScrollBar::HScroll1 ? hscroll1 : hscroll_walk;
}

int32_t FakeControls::BarValue(ScrollBar bar) const {
    return BarFor(bar).value;
}

int32_t FakeControls::BarMax(ScrollBar bar) const {
    return BarFor(bar).max;
}

bool FakeControls::SetBar(ScrollBar bar, int32_t value) {
    Bar& b = BarFor(bar);
    if (value < b.min || value > b.max) {
        return false;
    }
    // Setting the value a bar already has succeeds without running the handler, so the state is
    // not written.
    if (value != b.value) {
        b.value = value;
        BarChanged(bar);
    }
    return true;
}

bool FakeControls::StepBar(ScrollBar bar, int32_t delta) {
    // A step past an end is refused, not clamped: at 95 of 10..100, a step of 10 returns false and
    // leaves 95.
    return SetBar(bar, BarFor(bar).value + delta);
}

void FakeControls::BarChanged(ScrollBar bar) {
    if (bar == ScrollBar::HScroll1) {
        s_.AttackPercent = hscroll1.value;
    } else {
        s_.WalkRadius = hscroll_walk.value;
    }
}

void FakeControls::FlipCheck(CheckBox box) {
    switch (box) {
    case CheckBox::CheckYc:
        check_yc = !check_yc;
        s_.RangedMode = check_yc;
        break;
    case CheckBox::CheckSZYD:
        check_szyd = !check_szyd;
        s_.DpadMoves = check_szyd;
        break;
    case CheckBox::CheckAutoa:
        check_autoa = !check_autoa;
        s_.StickAutoAttack = check_autoa;
        break;
    }
}

bool FakeControls::Checked(CheckBox box) const {
    switch (box) {
    case CheckBox::CheckYc:
        return check_yc;
    case CheckBox::CheckSZYD:
        return check_szyd;
    case CheckBox::CheckAutoa:
        return check_autoa;
    }
    return false;
}

void FakeControls::DrawStickPreviews(const StickReading& left, const StickReading& right) {
    ++previews_drawn;
    last_left = left;
    last_right = right;
}

void FakeControls::Yield() {
    // Counted before the hook runs, so the hook sees its own yield in `yields`.
    ++yields;
    if (on_yield) {
        on_yield();
    }
}

} // namespace quillom::test
