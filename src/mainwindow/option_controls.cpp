// The option controls: ShowProfile puts the profile into them, and each control's handler
// writes its field the moment it changes, whether the user or the program changed it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "keys/key_names.h"
#include "mainwindow/main_form.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}
QString KeyText(int32_t code) {
    return QString::fromStdString(KeyName(code));
}

} // namespace

void MainForm::ShowProfile() {
    for (int k = 1; k <= kPadButtons; ++k) {
        TextK[k - 1]->ShowKeyName(KeyText(s_.ButtonKeys[k]));
        CheckAT[k - 1]->setChecked(s_.ButtonAuto[k]);
    }
    SelectOption(s_.RightStickMoves ? Option2 : Option1);
    CheckZ1->setChecked(s_.SwapLeftAxes);
    CheckZ2->setChecked(s_.SwapRightAxes);
    CheckMouseHide->setChecked(s_.SimulateAlways);
    CheckAutoa->setChecked(s_.StickAutoAttack);
    CheckYc->setChecked(s_.RangedMode);
    CheckSZYD->setChecked(s_.DpadMoves);
    CheckRU->setChecked(s_.ExtendedAxis);
    // Tooltips stay as they are: only a key released in a box sets one.
    TextKup->ShowKeyName(KeyText(s_.PovUpKey));
    TextKdown->ShowKeyName(KeyText(s_.PovDownKey));
    TextkLeft->ShowKeyName(KeyText(s_.PovLeftKey));
    TextkRight->ShowKeyName(KeyText(s_.PovRightKey));
    TextKeyGS->ShowKeyName(KeyText(s_.FollowKey));
    TextKeyCX->ShowKeyName(KeyText(s_.SpareKey));
    TextK2->ShowKeyName(KeyText(s_.TriggerKey1));
    TextK3->ShowKeyName(KeyText(s_.TriggerKey2));
    Command1->setText(U("按键") + QString::number(s_.LeftClickButton));
    Command2->setText(U("按键") + QString::number(s_.RightClickButton));
    SetBarValue(HScroll1, s_.AttackPercent);
    SetBarValue(HScrollMouseSpeed, s_.MouseSpeed);

    // The walk-radius bar takes its lasting range first, so that a stored radius above the
    // design maximum of 100 (the live adjustment reaches 140) is shown rather than refused.
    // The range change itself writes no field: a stored radius that the bar refuses stays in
    // WalkRadius. The value box follows the bar if the new range moved it.
    const int32_t stored = s_.WalkRadius;
    const int before = HScrollWaklL->value();
    {
        const QSignalBlocker quiet(HScrollWaklL);
        HScrollWaklL->setRange(kWalkRadiusMin, s_.WalkRadiusMax);
    }
    if (HScrollWaklL->value() != before) {
        TextWalkL->setText(QString::number(HScrollWaklL->value()));
    }
    SetBarValue(HScrollWaklL, stored);
}

bool MainForm::SetBarValue(QScrollBar* bar, int64_t value) {
    if (value < bar->minimum() || value > bar->maximum()) {
        return false;
    }
    // valueChanged runs the handler at once when the value differs.
    bar->setValue(int(value));
    return true;
}

void MainForm::OnBarChanged(QScrollBar* bar, int value) {
    if (bar == HScrollWaklL) {
        TextWalkL->setText(QString::number(value));
        s_.WalkRadius = value;
    } else if (bar == HScroll1) {
        // The attack radius follows when the geometry next derives it from the bar.
        TextGjjl->setText(QString::number(value) + "%");
        s_.AttackPercent = value;
    } else if (bar == HScrollMouseSpeed) {
        TextMsPeed->setText(QString::number(value) + "px");
        s_.MouseSpeed = value;
    }
}

void MainForm::SelectOption(QRadioButton* option) {
    // Selecting an option from code runs its handler even when it is already selected.
    if (option->isChecked()) {
        option == Option1 ? OnOption1Selected() : OnOption2Selected();
    } else {
        option->setChecked(true);
    }
}

void MainForm::OnOption1Selected() {
    s_.RightStickMoves = false;
    Label4->setText(U("状态：左轴控制移动，右轴控制攻击方向"));
}

void MainForm::OnOption2Selected() {
    s_.RightStickMoves = true;
    Label4->setText(U("状态：右轴控制移动，左轴控制攻击方向"));
}

void MainForm::OnCheckMouseHideChanged(bool ticked) {
    // Unticking changes only the stored flag; output and the status line follow at the next
    // game detection.
    s_.SimulateAlways = false;
    if (ticked) {
        s_.SimulationOn = true;
        s_.SimulateAlways = true;
        LabelInf->setText(U("模拟状态:开启"));
    }
}

void MainForm::OnCheckSZYDChanged(bool ticked) {
    s_.DpadMoves = ticked;
    // The D-pad-down key box and the lock label share one place.
    TextKdown->setVisible(ticked);
    LabelMsST->setVisible(!ticked);
}

QScrollBar* MainForm::Bar(ScrollBar bar) const {
    return bar == ScrollBar::HScroll1 ? HScroll1 : HScrollWaklL;
}

QCheckBox* MainForm::Check(CheckBox box) const {
    switch (box) {
    case CheckBox::CheckYc:
        return CheckYc;
    case CheckBox::CheckSZYD:
        return CheckSZYD;
    case CheckBox::CheckAutoa:
        break;
    }
    return CheckAutoa;
}

int32_t MainForm::BarValue(ScrollBar bar) const {
    return Bar(bar)->value();
}

int32_t MainForm::BarMax(ScrollBar bar) const {
    return Bar(bar)->maximum();
}

bool MainForm::StepBar(ScrollBar bar, int32_t delta) {
    QScrollBar* b = Bar(bar);
    return SetBarValue(b, int64_t(b->value()) + delta);
}

void MainForm::FlipCheck(CheckBox box) {
    QCheckBox* c = Check(box);
    c->setChecked(!c->isChecked());
}

void MainForm::SetLabelMsSTCaption(std::string_view caption) {
    LabelMsST->setText(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
}

} // namespace quillom
