// SPDX-License-Identifier: GPL-3.0-or-later
// Game detection: every 2 seconds output is enabled while the game's window is in front or
// "不进入游戏也模拟" is ticked (and everything held is let go when it stops), and the status
// line says which, with a red warning while the pad's sticks are not live.
#include <QCheckBox>
#include <QLabel>

#include <string>

#include "engine/engine.h"
#include "mainwindow/main_form.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

constexpr char kGameTitle[] = "暗黑破壞神III";

} // namespace

void MainForm::RunGameDetection() {
    // Both texts are UTF-8, so a byte search finds exactly the titles that contain the words.
    const std::string title = host_.ForegroundTitle();
    bool on = title.find(kGameTitle) != std::string::npos;
    QString text = WaitingText();
    if (simulate_always_box_->isChecked()) {
        on = true;
        text = ForcedOnText();
    }
    // Output that stops lets go of what it holds: a key left down here would stay down in
    // whatever window is now in front.
    SetSimulationOn(s_, host_, on);
    if (s_.AnalogMode) {
        SetTextColour(*status_line_, QColor(0, 0, 0));
        status_line_->setText(text);
    } else {
        SetTextColour(*status_line_, QColor(255, 0, 0));
        status_line_->setText(SticksNotLiveText() + text);
    }
}

} // namespace quillom
