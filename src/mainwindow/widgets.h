// SPDX-License-Identifier: GPL-3.0-or-later
// The few control kinds the main window needs beyond Qt's own: lamps, shapes and lines, a
// framed caption, key boxes that report a released key, and a clickable label; and U, which
// makes the window's texts. The stick drawings are in stick_preview.h, the window's timers in
// form_timer.h.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace quillom {

// A text of the window, as the source writes it: in UTF-8, most of them Chinese.
inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A label with a border whose back colour shows a state (a pad button, a trigger).
// Setting the colour it already has does not repaint.
class Lamp final : public QLabel {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent);
    void SetBackColour(const QColor& c);
    QColor BackColour() const { return colour_; }
    // How often the lamp asked to be repainted since it was made.
    int RedrawRequests() const { return redraws_; }

private:
    QColor colour_;
    int redraws_ = 0;
};

// A label inside a one-pixel border drawn in the window-text colour, whatever colour its own
// text takes.
class BorderLabel final : public QLabel {
    Q_OBJECT
public:
    BorderLabel(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A filled or unfilled shape drawn in its box: rectangle, rounded rectangle or circle.
// Takes no mouse input. Setting the fill it already has does not repaint.
class ShapeWidget final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Rectangle, RoundedRectangle, Circle };
    ShapeWidget(QWidget* parent, Kind kind, const QColor& border);
    void SetFillColour(const QColor& c);
    QColor FillColour() const { return fill_; }
    bool Filled() const { return fill_.isValid(); }
    int RedrawRequests() const { return redraws_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    QColor border_;
    QColor fill_;
    int redraws_ = 0;
};

// The colour a label's text is drawn in, and setting it without recolouring its border.
QColor TextColour(const QWidget& w);
void SetTextColour(QWidget& w, const QColor& c);

// A frame with its caption set into the top edge of an etched border.
class FrameBox final : public QWidget {
    Q_OBJECT
public:
    FrameBox(const QString& caption, QWidget* parent);
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
};

// A straight line one pixel thick, horizontal or vertical, in one colour.
class LineWidget final : public QWidget {
    Q_OBJECT
public:
    LineWidget(QWidget* parent, const QColor& colour);
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
};

// A one-line text box that reports the virtual-key code of every key released in it. Tab is
// a key like any other here: it does not move the focus, so it can be bound. The boxes are far
// narrower than most key names: a name that would be cut is drawn smaller and narrower than the
// box's font (its design font, which setFont sets) until it fits.
class KeyBox final : public QLineEdit {
    Q_OBJECT
public:
    explicit KeyBox(QWidget* parent);
    // Shows a key's name from its first character, as a box shows text put in by the program.
    void ShowKeyName(const QString& name);
    // The release of the key with virtual-key code `vk`, as if it came from the keyboard.
    void ReleaseVirtualKey(int32_t vk) { emit KeyReleased(vk); }

signals:
    void KeyReleased(int32_t vk);

protected:
    bool event(QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FitName();

    QFont design_font_;
    bool fitting_ = false;
};

// A label that can be clicked (the prompt's close mark).
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // A click, as if it came from the mouse.
    void Click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

} // namespace quillom
