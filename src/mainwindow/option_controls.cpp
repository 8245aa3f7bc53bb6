// SPDX-License-Identifier: GPL-3.0-or-later
// The option controls: ShowProfile puts the profile into them, and each control's handler
// writes its field the moment it changes, whether the user or the program changed it. The
// controls and their fields are the binding table's (bindings.cpp).
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "mainwindow/bindings.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/main_form.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

QString KeyText(int32_t code) {
    return WindowKeyName(code);
}

} // namespace

void MainForm::ShowProfile() {
    // The grid button by button (its key box, then its auto box), then every other row with a
    // field, in the table's order.
    for (int i = 0; i < kPadButtons; ++i) {
        for (const Binding& row : Bindings()) {
            if (row.IsGrid()) {
                ShowBinding(row, i);
            }
        }
    }
    for (const Binding& row : Bindings()) {
        if (row.field && !row.IsGrid()) {
            ShowBinding(row, 0);
        }
    }
}

void MainForm::ShowBinding(const Binding& row, int element) {
    QWidget* control = BoundControl(row, element);
    if (control == nullptr) {
        // A grid element that start-up could not make.
        return;
    }
    switch (row.kind) {
    case ControlKind::kKeyBox:
        // Tooltips stay as they are: only a key released in a box sets one.
        qobject_cast<KeyBox*>(control)->ShowKeyName(KeyText(Number(row, element)));
        break;
    case ControlKind::kCheckBox:
        qobject_cast<QCheckBox*>(control)->setChecked(Flag(row, element));
        break;
    case ControlKind::kOption:
        if (Flag(row, element) == row.extra.selects) {
            SelectOption(row);
        }
        break;
    case ControlKind::kButton:
        qobject_cast<QAbstractButton*>(control)->setText(PadButtonText(Number(row, element)));
        break;
    case ControlKind::kBar: {
        auto* bar = qobject_cast<QScrollBar*>(control);
        const int32_t stored = Number(row, element);
        // The bar takes its field's range first, so that a stored walk radius above the
        // design maximum of 100 (the live adjustment reaches 140) is shown rather than
        // refused. The range change itself writes no field: a stored value that the bar
        // refuses stays in its field. The value box follows the bar if the new range moved it.
        const SettingRange& range = *FieldRow(*row.field).range;
        const int before = bar->value();
        {
            const QSignalBlocker quiet(bar);
            bar->setRange(range.min, range.Max(s_));
        }
        if (bar->value() != before) {
            ShowBarValue(row, bar->value());
        }
        SetBarValue(bar, stored);
        break;
    }
    }
}

bool MainForm::SetBarValue(QScrollBar* bar, int64_t value) {
    if (value < bar->minimum() || value > bar->maximum()) {
        return false;
    }
    // valueChanged runs the handler at once when the value differs.
    bar->setValue(int(value));
    return true;
}

void MainForm::BarChanged(const Binding& row, int value) {
    // A bar holds only values its range admits: the value is taken. The attack radius follows
    // when the geometry next derives it.
    ShowBarValue(row, value);
    Number(row, 0) = value;
    if (const StateField& setting = FieldRow(*row.field); setting.in_range != nullptr) {
        s_.*setting.in_range = value;
    }
    RunThen(row);
}

void MainForm::ShowBarValue(const Binding& row, int value) {
    const std::string_view unit = FieldRow(*row.field).unit;
    (this->*row.extra.value_box)
        ->setText(QString::number(value) + QString::fromUtf8(unit.data(), qsizetype(unit.size())));
}

void MainForm::ShowBarValue(const QScrollBar& bar) {
    for (const Binding& row : Bindings()) {
        if (row.kind == ControlKind::kBar && BoundControl(row, 0) == &bar) {
            ShowBarValue(row, bar.value());
        }
    }
}

void MainForm::SelectOption(const Binding& row) {
    // Selecting an option from code runs its handler even when it is already selected.
    auto* option = qobject_cast<QRadioButton*>(BoundControl(row, 0));
    if (option->isChecked()) {
        OptionSelected(row);
    } else {
        option->setChecked(true);
    }
}

void MainForm::OptionSelected(const Binding& row) {
    Flag(row, 0) = row.extra.selects;
    RunThen(row);
}

void MainForm::ShowStickRoles() {
    stick_roles_label_->setText(StickRolesText(s_.RightStickMoves));
}

void MainForm::SimulateAlwaysChanged() {
    // Ticking switches output on at once. Unticking changes only the stored flag; output and
    // the status line follow at the next game detection.
    if (s_.SimulateAlways) {
        s_.SimulationOn = true;
        status_line_->setText(SimulationOnText());
    }
}

void MainForm::DpadMovesChanged() {
    // The D-pad-down key box and the lock label share one place.
    dpad_down_key_box_->setVisible(s_.DpadMoves);
    mouse_lock_label_->setVisible(!s_.DpadMoves);
}

void MainForm::FieldChanged(const FieldMember& field) {
    if (field == FieldMember(&MapperState::MouseLocked)) {
        ShowLockState();
        return;
    }
    if (field == FieldMember(&MapperState::CentreTracked)) {
        // Centre tracking ends for the rest of the run.
        if (!s_.CentreTracked) {
            centre_tracking_timer_->SetEnabled(false);
        }
        return;
    }
    for (const Binding& row : Bindings()) {
        if (row.field == field && !row.IsGrid()) {
            ShowBinding(row, 0);
        }
    }
}

void MainForm::ShowLockState() {
    mouse_lock_label_->setText(LockStateText(s_.MouseLocked));
}

} // namespace quillom
