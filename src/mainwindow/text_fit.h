// SPDX-License-Identifier: GPL-3.0-or-later
// Where a control draws its one line of text, and fitting a control's font to its texts: the
// stand-in faces are wider than the design's, and the controls keep the design's sizes, so a
// control whose text would be cut draws it smaller instead.
#pragma once

#include <QFont>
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

// The face keeps its family and weight; only the size (and for a key box, the width) gives.
enum class Shrink {
    kSize,         // captions: smaller, never narrower (narrowed Chinese reads poorly)
    kSizeAndWidth, // key names: a little smaller, then narrower, then smaller again
};

// The largest font, not larger than `design`, in which every one of `texts` fits `w`; `design`
// itself when they fit or when nothing smaller does.
QFont FittedFont(const QWidget& w, const QFont& design, const QStringList& texts,
                 Shrink shrink = Shrink::kSize);

// Gives `w` the font of FittedFont for its current font.
void FitFont(QWidget& w, const QStringList& texts, Shrink shrink = Shrink::kSize);

} // namespace quillom
