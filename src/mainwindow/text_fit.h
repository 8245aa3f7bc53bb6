// SPDX-License-Identifier: GPL-3.0-or-later
// Where a control draws its one line of text, and fitting a control's font to its texts: the
// stand-in faces are wider than the design's, and the controls keep the design's sizes, so a
// control whose text would be cut draws it smaller instead.
#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillom {

// The rectangle of `w` that its text may fill, in `w`'s coordinates: inside the frame, the
// margins and, for a box or a button, what the style keeps for itself (the indicator of a
// check box, the padding of a text box and its cursor).
QRect TextRoom(const QWidget& w);

// True when `text` drawn in `font` lies inside `w`'s text room; a label that wraps may take
// as many lines as the room holds.
bool TextFits(const QWidget& w, const QString& text, const QFont& font);

// Where `text` drawn in `font` lies in `w`, in `w`'s coordinates: laid out in the text room as
// the control aligns it, and running out of the room where it is too long for it.
QRect TextRect(const QWidget& w, const QString& text, const QFont& font);

// How far, in pixels, a text keeps clear of a control drawn over it on its left or right, so
// that it does not read as running into it.
inline constexpr int kTextClearance = 2;

// The controls drawn over `w`, as rectangles in `w`'s coordinates: its siblings above it that
// are not hidden and overlap it. (A grid label's lamp lies over the label's right end.)
QList<QRect> DrawnOver(const QWidget& w);

// The face keeps its family and weight; only the size (and for a key box, the width) gives.
enum class Shrink {
    kSize,         // captions: smaller, never narrower (narrowed Chinese reads poorly)
    kSizeAndWidth, // key names: a little smaller, then narrower, then smaller again
};

// The largest font, not larger than `design`, in which every one of `texts` fits `w` and stays
// clear of the controls drawn over it; `design` itself when they do or when nothing smaller
// does.
QFont FittedFont(const QWidget& w, const QFont& design, const QStringList& texts,
                 Shrink shrink = Shrink::kSize);

// Gives `w` the font of FittedFont for its current font.
void FitFont(QWidget& w, const QStringList& texts, Shrink shrink = Shrink::kSize);

} // namespace quillom
