// The live view: lamps for the pad buttons, the D-pad and the triggers, and a drawing of each
// stick. Lamps and drawings keep what they show and repaint only when it changes.
#include "engine/numeric.h"
#include "engine/sample.h"
#include "mainwindow/main_form.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

const QColor kOn(0, 255, 0);
const QColor kButtonOff(255, 255, 255);
const QColor kPovOff(192, 192, 192);

} // namespace

void MainForm::ShowPadState() {
    for (int k = 1; k <= kPadButtons; ++k) {
        LabKS[k - 1]->SetBackColour(s_.Pressed[k] ? kOn : kButtonOff);
    }
    // All four D-pad lamps go grey and the matching ones green; worked out first and set once,
    // so a lamp that stays green is not repainted.
    std::array<bool, 5> pov_on{};
    const int32_t p = int32_t(s_.Sample.dwPOV);
    for (int i = 1; i <= 4; ++i) {
        if (p == s_.PovAngles[i]) {
            pov_on[i] = true;
        }
        if (s_.PovAngles[i] < p && p < s_.PovAngles[i + 1]) {
            pov_on[i] = true;
            pov_on[i == 4 ? 1 : i + 1] = true;
        }
    }
    for (int i = 1; i <= 4; ++i) {
        Shapepov[i]->SetFillColour(pov_on[i] ? kOn : kPovOff);
    }
    const uint32_t trigger1 = s_.ExtendedAxis ? s_.Sample.dwZpos : s_.Sample.dwUpos;
    LabKS2->SetBackColour(AxisValue(trigger1) != s_.Trigger1Rest ? kOn : kButtonOff);
    LabKS3->SetBackColour(AxisValue(s_.Sample.dwVpos) != s_.Trigger2Rest ? kOn : kButtonOff);
}

void MainForm::DrawStickPreviews(const StickReading& left, const StickReading& right) {
    // Both surfaces have the same size; r is half the inner height, halves to even.
    const auto r = RoundToInt32(Picture1->InnerHeight() / 2.0);
    if (!r) {
        return;
    }
    DrawStick(Picture1, left, !s_.RightStickMoves, *r);
    DrawStick(Picture2, right, s_.RightStickMoves, *r);
}

void MainForm::DrawStick(StickPreview* picture, const StickReading& reading, bool moves,
                         int32_t r) {
    StickPreview::Drawing d;
    d.centre = QPoint(r, r);
    const auto x = RoundToInt32(r + double(reading.h) * r);
    const auto y = RoundToInt32(r + double(reading.v) * r);
    if (x && y) {
        d.drawn = true;
        d.follows = moves;
        d.point = QPoint(*x, *y);
    }
    picture->SetDrawing(d);
}

} // namespace quillom
