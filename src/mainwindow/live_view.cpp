// SPDX-License-Identifier: GPL-3.0-or-later
// The live view: lamps for the pad buttons, the D-pad and the triggers, and a drawing of each
// stick. Lamps and drawings keep what they show and repaint only when it changes.
#include "engine/numeric.h"
#include "engine/sample.h"
#include "mainwindow/main_form.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

const QColor kOn(0, 255, 0);
const QColor kButtonOff(255, 255, 255);
const QColor kPovOff(192, 192, 192);

} // namespace

namespace {

// Which lamps `s` lights, one bit each: the 32 buttons, then the four D-pad lamps, then the
// two triggers.
uint64_t LampsLit(const MapperState& s) {
    uint64_t lit = 0;
    for (int k = 1; k <= kPadButtons; ++k) {
        lit |= uint64_t(s.Pressed[k]) << (k - 1);
    }
    // A D-pad direction lights its lamp; one between two directions lights both.
    const int32_t p = int32_t(s.Sample.dwPOV);
    for (int i = 1; i <= 4; ++i) {
        if (p == s.PovAngles[i]) {
            lit |= uint64_t(1) << (31 + i);
        }
        if (s.PovAngles[i] < p && p < s.PovAngles[i + 1]) {
            lit |= uint64_t(1) << (31 + i);
            lit |= uint64_t(1) << (31 + (i == 4 ? 1 : i + 1));
        }
    }
    const uint32_t trigger1 = s.ExtendedAxis ? s.Sample.dwZpos : s.Sample.dwUpos;
    lit |= uint64_t(AxisValue(trigger1) != s.Trigger1Rest) << 36;
    lit |= uint64_t(AxisValue(s.Sample.dwVpos) != s.Trigger2Rest) << 37;
    return lit;
}

// The drawing of a stick's reading on a surface of half-height `r`.
StickPreview::Drawing StickDrawing(const StickReading& reading, bool moves, int32_t r) {
    StickPreview::Drawing d;
    d.centre = QPoint(r, r);
    const auto x = RoundToInt32(r + double(reading.h) * r);
    const auto y = RoundToInt32(r + double(reading.v) * r);
    if (x && y) {
        d.drawn = true;
        d.follows = moves;
        d.point = QPoint(*x, *y);
    }
    return d;
}

} // namespace

bool MainForm::LampsShown(const MapperState& s) const {
    return lamps_wanted_ == LampsLit(s);
}

bool MainForm::SticksShown(const MapperState& s, const StickReading& left,
                           const StickReading& right) const {
    const auto r = RoundToInt32(left_stick_preview_->InnerHeight() / 2.0);
    if (!r) {
        return true; // nothing is drawn on such a surface
    }
    return left_stick_preview_->CurrentDrawing() == StickDrawing(left, !s.RightStickMoves, *r) &&
           right_stick_preview_->CurrentDrawing() == StickDrawing(right, s.RightStickMoves, *r);
}

void MainForm::ShowPadState() {
    lamps_wanted_ = LampsLit(s_);
    ShowLamps();
}

bool MainForm::Unseen() const {
    return frame_ms_ > 0 && (!isVisible() || isMinimized() || covered_);
}

void MainForm::WindowCovered(bool covered) {
    covered_ = covered;
    if (!Unseen()) {
        ShowUnseenChanges();
    }
}

void MainForm::ShowLamps() {
    // On most ticks nothing has changed, and the lamps are left alone.
    if (!lamps_wanted_ || lamps_wanted_ == lamps_lit_) {
        return;
    }
    // Paced with the stick drawings: a moving pad changes the lamps on many ticks of one
    // screen frame, and a window nobody can see (minimised, hidden, covered) shows none of
    // them: it is lit as it is once it can be seen again.
    if (Unseen()) {
        return;
    }
    pacer_->Request(lamps_painter_);
}

void MainForm::LightLamps() {
    if (!lamps_wanted_ || lamps_wanted_ == lamps_lit_ || Unseen()) {
        return;
    }
    const uint64_t lit = *lamps_wanted_;
    lamps_lit_ = lit;
    auto on = [lit](int bit) { return ((lit >> bit) & 1) != 0; };
    for (int k = 1; k <= kPadButtons; ++k) {
        button_lamps_[k - 1]->SetBackColour(on(k - 1) ? kOn : kButtonOff);
    }
    for (int i = 1; i <= 4; ++i) {
        dpad_lamps_[i]->SetFillColour(on(31 + i) ? kOn : kPovOff);
    }
    trigger1_lamp_->SetBackColour(on(36) ? kOn : kButtonOff);
    trigger2_lamp_->SetBackColour(on(37) ? kOn : kButtonOff);
}

void MainForm::DrawStickPreviews(const StickReading& left, const StickReading& right) {
    // Both surfaces have the same size; r is half the inner height, halves to even.
    const auto r = RoundToInt32(left_stick_preview_->InnerHeight() / 2.0);
    if (!r) {
        return;
    }
    left_stick_preview_->SetDrawing(StickDrawing(left, !s_.RightStickMoves, *r));
    right_stick_preview_->SetDrawing(StickDrawing(right, s_.RightStickMoves, *r));
}

} // namespace quillom
