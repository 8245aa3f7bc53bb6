// The Chinese window fonts, with a stand-in where the named font is not installed.
#include "cjk_font.h"

#include <QStringList>

namespace quillom {

QFont CjkFont(const QString& family, qreal point_size, bool bold) {
    QFont font;
    // Qt takes the first family of the list that is installed, so the named font wins where it
    // exists and the stand-ins only fill in for it.
    font.setFamilies(QStringList{family, QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(point_size);
    font.setBold(bold);
    return font;
}

} // namespace quillom
