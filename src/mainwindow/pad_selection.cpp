// SPDX-License-Identifier: GPL-3.0-or-later
// Pad selection: the pads answering at joystick ids 0 to 3 listed in the pad list, and the chosen
// one made the polled pad with its trigger rest values.
#include <QComboBox>
#include <QCoreApplication>

#include "engine/engine.h"
#include "engine/sample.h"
#include "mainwindow/main_form.h"
#include "mainwindow/texts.h"

namespace quillom {

namespace {
constexpr uint32_t kPadIdsTried = 4;
}

void MainForm::DetectPads() {
    pad_list_->clear();
    for (uint32_t id = 0; id < kPadIdsTried; ++id) {
        JoyInfo scratch;
        if (host_.joyGetPos(id, scratch) == kJoyNoError) {
            pad_list_->addItem(
                QCoreApplication::translate("quillom::MainForm", "手柄%1").arg(id + 1), int(id));
        }
    }
    // The list selects its first entry by itself; the choice below is made here instead.
    pad_list_->setCurrentIndex(-1);
    int index = -1;
    if (s_.PadId == kNoPad) {
        if (pad_list_->count() == 0) {
            return;
        }
        index = 0;
    } else {
        // The current pad, if it still answers; otherwise nothing is selected and PadId stays,
        // but what the pad held is let go: no pad is chosen any more.
        index = pad_list_->findData(int(s_.PadId));
        if (index < 0) {
            ReleaseHeldOutputs(s_, host_);
            return;
        }
    }
    PickPad(index);
}

void MainForm::PickPad(int index) {
    if (index < 0 || index >= pad_list_->count()) {
        return;
    }
    pad_list_->setCurrentIndex(index);
    SelectPad();
}

void MainForm::SelectPad() {
    const QVariant id = pad_list_->currentData();
    if (!id.isValid()) {
        return;
    }
    // Another pad: what the last one held is let go first. Its buttons mean nothing for the
    // new pad, whose own presses take their keys afresh.
    if (id.toInt() != s_.PadId) {
        ReleaseHeldOutputs(s_, host_);
    }
    s_.PadId = id.toInt();
    // The rests are whatever the triggers report now. A failed read leaves the last sample.
    (void)host_.joyGetPosEx(uint32_t(s_.PadId), s_.Sample);
    s_.Trigger1Rest = AxisValue(s_.ExtendedAxis ? s_.Sample.dwZpos : s_.Sample.dwUpos);
    s_.Trigger2Rest = AxisValue(s_.Sample.dwVpos);
}

} // namespace quillom
