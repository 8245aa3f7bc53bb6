// SPDX-License-Identifier: GPL-3.0-or-later
// The prompt that binds a pad button to the left or right mouse button: opened by the left- or
// right-click button, polled every 20 ms by its timer, closed by a binding or by its "×".
#include <QLabel>
#include <QPushButton>

#include <bit>

#include "mainwindow/form_timer.h"
#include "mainwindow/main_form.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"

namespace quillom {

void MainForm::OpenBindingPrompt(int32_t which) {
    prompt_text_->setText(PromptText(which));
    s_.PendingClickBind = which;
    binding_prompt_->show();
    binding_prompt_->raise();
    prompt_poll_timer_->SetEnabled(true);
}

void MainForm::PromptLeftClickButton() {
    OpenBindingPrompt(1);
}

void MainForm::PromptRightClickButton() {
    OpenBindingPrompt(2);
}

void MainForm::PollBindingPrompt() {
    // Without a pad every poll fails; a failed poll leaves the last reading in the sample.
    if (s_.PadId != kNoPad) {
        (void)host_.joyGetPosEx(uint32_t(s_.PadId), s_.Sample);
    }
    if (s_.Sample.dwButtonNumber != 1) {
        return;
    }
    // A reading whose count says one button but whose bits do not name exactly one binds
    // nothing; the next poll tries again.
    const uint32_t buttons = s_.Sample.dwButtons;
    if (std::popcount(buttons) != 1) {
        return;
    }
    const int32_t n = std::countr_zero(buttons) + 1;
    if (s_.PendingClickBind == 1) {
        s_.LeftClickButton = n;
        left_click_button_->setText(PadButtonText(n));
    } else if (s_.PendingClickBind == 2) {
        s_.RightClickButton = n;
        right_click_button_->setText(PadButtonText(n));
    }
    CloseBindingPrompt();
}

void MainForm::CloseBindingPrompt() {
    // PendingClickBind keeps its value; only an open prompt reads it.
    binding_prompt_->hide();
    prompt_poll_timer_->SetEnabled(false);
}

} // namespace quillom
