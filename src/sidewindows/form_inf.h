// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: how to set up the game and the pad, and a picture of the default controls.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillom {

// Outer size of the help window, frame included, in pixels.
inline constexpr int kFormInfOuterWidth = 656;
inline constexpr int kFormInfOuterHeight = 735;

// The help text: the 14 texts in order, CR LF between consecutive texts, none after the last.
QString BuildHelpText();

// What the program finds on the machine (the text of --diagnose), made when it is asked for:
// `done` gets the text once it is there, or why it could not be made, on the window's thread.
using Diagnostics = std::function<void(std::function<void(const QString& text)> done)>;

// The help window. A tool window owned by the main window: it stays in front of its owner
// without blocking it, has no taskbar entry, and is deleted when closed, so every opening
// builds it (and its text) afresh.
class FormInf final : public QWidget {
    Q_OBJECT

public:
    // `diagnostics`: what its "copy diagnostics" button puts on the clipboard; without it the
    // button is disabled, and so it is from a click until the text is there.
    explicit FormInf(QWidget* owner, Diagnostics diagnostics = {});

    QPlainTextEdit* Text1() const { return text1_; }
    QLabel* Image1() const { return image1_; }
    QPushButton* CopyDiagnostics() const { return copy_diagnostics_; }

    // Sizes the window to its outer size with the frame it has now and centres it over its
    // owner. Runs when the window is shown; again once the window manager has told the frame.
    void PlaceOverOwner();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPlainTextEdit* text1_;
    QLabel* image1_;
    QPushButton* copy_diagnostics_;
    Diagnostics diagnostics_;
    QSize placed_frame_margins_;
};

// The click of "使用说明": shows the owner's help window without blocking the owner. Loads it
// (building its text) when it is not open; if it is open, only brings it to the front.
FormInf* ShowFormInf(QWidget* owner, const Diagnostics& diagnostics = {});

} // namespace quillom
