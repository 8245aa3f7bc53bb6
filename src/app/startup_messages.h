// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes. What start-up has to say waits until the window is up: a modal
// box before it would hold the thread that answers termination signals and later starts.
#pragma once

#include <QPointer>
#include <QString>

#include <deque>
#include <iosfwd>
#include <memory>
#include <string>

#include "mainwindow/message_boxes.h"

class QWidget;

namespace quillom {

// `text` for standard error: its control characters escaped, in the system's 8-bit encoding
// (the console's code page on Windows).
std::string ForStandardError(const QString& text);

class StartupMessages final : public MessageBoxes {
public:
    // Start-up's messages are written on `err` too, as they come.
    explicit StartupMessages(std::ostream& err);
    ~StartupMessages() override;
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    // Until WindowUp: kept for the window, and written on standard error at once. From then on:
    // a modal box on the window, as always.
    void ShowOk(const QString& text) override;
    // Always a modal box (start-up asks nothing).
    bool AskYesNo(const QString& text) override;

    // The window is shown: what start-up had to say comes in boxes on it, one after another,
    // each returning at once so that the event loop runs on while it waits for its answer.
    void WindowUp(QWidget& window);

    // Messages kept for the window and not yet answered (the one on screen among them).
    size_t Waiting() const { return waiting_.size(); }

private:
    void OpenNext();

    std::ostream& err_;
    QPointer<QWidget> window_;
    std::unique_ptr<QtMessageBoxes> boxes_;
    std::deque<QString> waiting_;
    bool up_ = false;
};

} // namespace quillom
