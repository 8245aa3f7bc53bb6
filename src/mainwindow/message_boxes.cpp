// SPDX-License-Identifier: GPL-3.0-or-later
// The window's message boxes: Qt's modal boxes with the tool's title and buttons.
#include "mainwindow/message_boxes.h"

#include <QMessageBox>

#include <utility>

namespace quillom {

namespace {
const char kBoxTitle[] = "Quillom";
}

// exec() runs a nested event loop, so timers and other events are still delivered before this
// returns.
void QtMessageBoxes::ShowOk(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kBoxTitle), text, QMessageBox::Ok,
                    parent_);
    box.exec();
}

void QtMessageBoxes::OpenOk(const QString& text, std::function<void()> answered) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kBoxTitle), text,
                                QMessageBox::Ok, parent_);
    // open() returns while the box is still showing, so it lives on the heap and deletes itself
    // once closed; otherwise each one would stay until its parent goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes however the box is dismissed, by OK, Esc or its close button.
    QObject::connect(box, &QDialog::finished, box, [answered = std::move(answered)] {
        if (answered) {
            answered();
        }
    });
    box->open();
}

bool QtMessageBoxes::AskYesNo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kBoxTitle), text,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::Yes);
    // Esc or closing the box counts as No, so only an explicit Yes gives true.
    return box.exec() == QMessageBox::Yes;
}

} // namespace quillom
