// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own control kinds: lamps, bordered labels, shapes, the framed caption,
// lines, key boxes and the clickable label.
#include "mainwindow/widgets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>

#include "mainwindow/text_fit.h"
#include "mainwindow/virtual_key.h"

namespace quillom {

// Gives the main window its small painted and clickable controls. Lamps and shapes keep the colour
// last set and ask for a repaint only when it changes, counting those requests; the other painted
// kinds draw from their palette or a fixed colour. A key box turns each real key release into a
// KeyReleased signal through VirtualKeyOf, and refits its font whenever its text, size or font
// changes. The text colour helpers read and write the same palette role, the widget's foreground
// role.
QColor TextColour(const QWidget& w) {
    return w.palette().color(w.foregroundRole());
}

void SetTextColour(QWidget& w, const QColor& c) {
    QPalette p = w.palette();
    p.setColor(w.foregroundRole(), c);
    w.setPalette(p);
}

Lamp::Lamp(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    // The colour is still invalid here, so white counts as a change: the palette is set and the
    // redraw count starts at 1.
    SetBackColour(Qt::white);
}

void Lamp::SetBackColour(const QColor& c) {
    if (c == colour_) {
        return;
    }
    colour_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    ++redraws_;
}

BorderLabel::BorderLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setContentsMargins(1, 1, 1, 1);
}

void BorderLabel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

ShapeWidget::ShapeWidget(QWidget* parent, Kind kind, const QColor& border)
    : QWidget(parent), kind_(kind), border_(border) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An invalid colour takes the fill away, as paintEvent then uses no brush. The count is of
// requests: Qt may merge several updates into one paint.
void ShapeWidget::SetFillColour(const QColor& c) {
    if (c == fill_) {
        return;
    }
    fill_ = c;
    ++redraws_;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, kind_ != Kind::Rectangle);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
    // The outline runs on the box's outermost pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (kind_) {
    case Kind::Rectangle:
        // A one-pixel outline covers one pixel more than the rectangle's size, so a 20-pixel box
        // is drawn with 19 to keep its right and bottom edges inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        break;
    case Kind::RoundedRectangle: {
        const qreal radius = std::min(box.width(), box.height()) / 4.0;
        p.drawRoundedRect(box, radius, radius);
        break;
    }
    case Kind::Circle: {
        // The circle takes the shorter side and is centred: in a 41 by 21 widget the box is 40 by
        // 20, so d is 20 and the circle runs from x 10.5 to 30.5.
        const qreal d = std::min(box.width(), box.height());
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        break;
    }
    }
}

FrameBox::FrameBox(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    setAutoFillBackground(true);
}

void FrameBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QColor background = palette().color(QPalette::Window);
    // The border runs through the middle of the caption's line.
    const QRect border = rect().adjusted(0, fm.height() / 2, -1, -1);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(border.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    // The white outline, one pixel right of and below the grey one, makes the etched look. The
    // border was taken one pixel short of the widget so that this shifted outline still fits.
    p.drawRect(border.adjusted(1, 1, 0, 0));
    const QRect text(8, 0, fm.horizontalAdvance(caption_) + 4, fm.height());
    // Clears the border behind the caption, so it must follow both outlines and precede the text.
    p.fillRect(text, background);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter, caption_);
}

LineWidget::LineWidget(QWidget* parent, const QColor& colour) : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Fills its whole box: the line's direction and thickness come from the widget's geometry.
void LineWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
}

KeyBox::KeyBox(QWidget* parent) : QLineEdit(parent), design_font_(font()) {
    connect(this, &QLineEdit::textChanged, this, &KeyBox::FitName);
}

// Fits from the design font each time, so a short name after a long one regains its size. setFont
// raises a FontChange at once; without the flag, changeEvent would take the shrunken font for the
// design font and fit again.
void KeyBox::FitName() {
    fitting_ = true;
    setFont(FittedFont(*this, design_font_, {text()}, Shrink::kSizeAndWidth));
    fitting_ = false;
}

void KeyBox::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange && !fitting_) {
        design_font_ = font();
        FitName();
    }
}

void KeyBox::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    FitName();
}

void KeyBox::ShowKeyName(const QString& name) {
    setText(name);
    // setText leaves the cursor at the end, which would scroll a name too long for the box to its
    // tail.
    setCursorPosition(0);
}

// Tab has to be caught here, because QWidget::event moves the focus before keyPressEvent is
// reached. Shift+Tab arrives as Key_Backtab.
bool KeyBox::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Keep the focus here so that the release reaches this box and binds Tab.
            k->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void KeyBox::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) {
        // A held key repeats its press and release; the real release binds it once.
        e->accept();
        return;
    }
    // The code is 0 for a key that has none, and is still reported, so receivers must handle 0.
    emit KeyReleased(VirtualKeyOf(*e));
    e->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the label that took the press, even outside it, so dragging off
    // before letting go cancels the click. The base class runs after the signal: a receiver must
    // not delete the label directly.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(e);
}

} // namespace quillom
