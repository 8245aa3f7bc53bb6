// The Chinese window fonts, with a stand-in where the named font is not installed.
#pragma once

#include <QFont>
#include <QString>

namespace quillom {

// A font of `family` ("微软雅黑", "宋体", ...) at `point_size`, bold or not. The windows are
// laid out for those Windows fonts; on a machine without them, a CJK font that is installed
// (WenQuanYi Micro Hei, then Noto Sans CJK SC) takes their place, so that the texts render
// instead of falling back to a Latin font without Chinese glyphs.
QFont CjkFont(const QString& family, qreal point_size, bool bold);

} // namespace quillom
