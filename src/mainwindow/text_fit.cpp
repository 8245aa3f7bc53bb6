// SPDX-License-Identifier: GPL-3.0-or-later
// Text rooms of the window's control kinds, and the search for the largest font that fits.
#include "mainwindow/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

#include "mainwindow/widgets.h"

namespace quillom {

namespace {

// Below these a text is no longer worth drawing smaller: captions stop at kSmallestCaption
// points; key names first narrow down to kNarrowest percent at kSmallestKeyName points.
constexpr double kSmallestCaption = 6.0;
constexpr double kSmallestKeyName = 7.0;
constexpr double kSmallestAtAll = 1.0;
constexpr int kNarrowest = 50;
constexpr double kPointStep = 0.25;
constexpr int kStretchStep = 5;

// A line edit keeps two pixels either side of its text, and one more for the cursor after it.
constexpr int kLineEditMargin = 2;
constexpr int kCursorWidth = 1;

QRect LineEditRoom(const QLineEdit& edit) {
    QStyleOptionFrame opt;
    opt.initFrom(&edit);
    opt.rect = edit.contentsRect();
    opt.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = edit.style()
                        ->subElementRect(QStyle::SE_LineEditContents, &opt, &edit)
                        .marginsRemoved(edit.textMargins());
    return r.adjusted(kLineEditMargin, 0, -kLineEditMargin - kCursorWidth, 0);
}

QRect ButtonRoom(const QAbstractButton& b, QStyle::SubElement element) {
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.rect = b.rect();
    opt.text = b.text();
    return b.style()->subElementRect(element, &opt, &b);
}

QRect ComboRoom(const QComboBox& c) {
    QStyleOptionComboBox opt;
    opt.initFrom(&c);
    opt.rect = c.rect();
    opt.editable = c.isEditable();
    opt.frame = c.hasFrame();
    return c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
}

// How `w` places its one line of text in its room.
Qt::Alignment TextAlignment(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        return label->alignment();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        return edit->alignment();
    }
    if (qobject_cast<const QPushButton*>(&w) != nullptr) {
        return Qt::AlignCenter;
    }
    if (qobject_cast<const FrameBox*>(&w) != nullptr) {
        return Qt::AlignLeft | Qt::AlignTop;
    }
    // Check boxes, option buttons and the pad list.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

QRect TextRoom(const QWidget& w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        return LineEditRoom(*edit);
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&w)) {
        return ButtonRoom(*check, QStyle::SE_CheckBoxContents);
    }
    if (const auto* option = qobject_cast<const QRadioButton*>(&w)) {
        return ButtonRoom(*option, QStyle::SE_RadioButtonContents);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
        return ButtonRoom(*button, QStyle::SE_PushButtonContents);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        return ComboRoom(*combo);
    }
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        const int m = label->margin();
        return label->contentsRect().adjusted(m, m, -m, -m);
    }
    if (qobject_cast<const FrameBox*>(&w) != nullptr) {
        // The caption is set into the top edge 8 pixels from the left, with 2 pixels of the
        // back colour either side; the same again on the right keeps it clear of the corner.
        return w.rect().adjusted(10, 0, -10, 0);
    }
    return w.contentsRect();
}

bool TextFits(const QWidget& w, const QString& text, const QFont& font) {
    const QRect room = TextRoom(w);
    const auto* label = qobject_cast<const QLabel*>(&w);
    if (label != nullptr && label->wordWrap()) {
        const QRect needed =
            QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        return needed.width() <= room.width() && needed.height() <= room.height();
    }
    const QFontMetricsF fm(font);
    return std::ceil(fm.horizontalAdvance(text)) <= room.width() &&
           std::ceil(fm.height()) <= room.height();
}

QRect TextRect(const QWidget& w, const QString& text, const QFont& font) {
    const auto* label = qobject_cast<const QLabel*>(&w);
    const int wrap = label != nullptr && label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    return QFontMetrics(font).boundingRect(TextRoom(w), int(TextAlignment(w)) | wrap, text);
}

QList<QRect> DrawnOver(const QWidget& w) {
    QList<QRect> over;
    const QWidget* parent = w.parentWidget();
    if (parent == nullptr || w.isWindow()) {
        return over;
    }
    // Siblings are drawn in the order of the parent's children: a later one lies above.
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(&w) + 1; i > 0 && i < siblings.size(); ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (sibling == nullptr || sibling->isWindow() || sibling->isHidden()) {
            continue;
        }
        const QRect r = sibling->geometry().translated(-w.pos());
        if (r.intersects(w.rect())) {
            over << r;
        }
    }
    return over;
}

QFont FittedFont(const QWidget& w, const QFont& design, const QStringList& texts, Shrink shrink) {
    const QList<QRect> over = DrawnOver(w);
    auto all_fit = [&](const QFont& f) {
        for (const QString& t : texts) {
            if (!TextFits(w, t, f)) {
                return false;
            }
            const QRect drawn = TextRect(w, t, f);
            for (const QRect& r : over) {
                if (r.adjusted(-kTextClearance, 0, kTextClearance, 0).intersects(drawn)) {
                    return false;
                }
            }
        }
        return true;
    };
    if (all_fit(design)) {
        return design;
    }
    QFont f = design;
    const double start = design.pointSizeF();
    const double floor = shrink == Shrink::kSize ? kSmallestCaption : kSmallestKeyName;
    for (double size = start - kPointStep; size >= floor; size -= kPointStep) {
        f.setPointSizeF(size);
        if (all_fit(f)) {
            return f;
        }
    }
    if (shrink == Shrink::kSize) {
        return design;
    }
    f.setPointSizeF(std::min(start, floor));
    for (int stretch = 100 - kStretchStep; stretch >= kNarrowest; stretch -= kStretchStep) {
        f.setStretch(stretch);
        if (all_fit(f)) {
            return f;
        }
    }
    for (double size = floor - kPointStep; size >= kSmallestAtAll; size -= kPointStep) {
        f.setPointSizeF(size);
        if (all_fit(f)) {
            return f;
        }
    }
    return design;
}

void FitFont(QWidget& w, const QStringList& texts, Shrink shrink) {
    w.setFont(FittedFont(w, w.font(), texts, shrink));
}

} // namespace quillom
