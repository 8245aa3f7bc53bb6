// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up's messages kept until the window is up, then shown without blocking the event loop.
#include "app/startup_messages.h"

#include <QWidget>

#include <ostream>

#include "app/command_line.h"

namespace quillom {

std::string ForStandardError(const QString& text) {
    return QString::fromStdString(Printable(text.toStdString())).toLocal8Bit().toStdString();
}

StartupMessages::StartupMessages(std::ostream& err)
    : err_(err), boxes_(std::make_unique<QtMessageBoxes>(nullptr)) {}

StartupMessages::~StartupMessages() = default;

void StartupMessages::ShowOk(const QString& text) {
    if (up_) {
        boxes_->ShowOk(text);
        return;
    }
    // Nobody may ever look at the window (a session's autostart, a signal right away).
    err_ << "quillom: " << ForStandardError(text) << std::endl;
    waiting_.push_back(text);
}

bool StartupMessages::AskYesNo(const QString& text) {
    return boxes_->AskYesNo(text);
}

void StartupMessages::WindowUp(QWidget& window) {
    if (up_) {
        return;
    }
    up_ = true;
    window_ = &window;
    boxes_ = std::make_unique<QtMessageBoxes>(&window);
    OpenNext();
}

void StartupMessages::OpenNext() {
    if (waiting_.empty() || window_.isNull()) {
        return;
    }
    boxes_->OpenOk(waiting_.front(), [this] {
        waiting_.pop_front();
        OpenNext();
    });
}

} // namespace quillom
