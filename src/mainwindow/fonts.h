// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the windows. The texts ask for "微软雅黑" and "宋体"; where those are not installed
// (any Linux desktop) an installed CJK family stands in, so the Chinese texts render.
#pragma once

#include <QFont>

namespace quillom {

inline constexpr char kYaHei[] = "微软雅黑";
inline constexpr char kSongTi[] = "宋体";

// Registers stand-ins for the two families when they are missing. Idempotent.
void InstallFontSubstitutes();

// "微软雅黑" in `point_size` points, bold or regular.
QFont YaHei(double point_size, bool bold);
// "宋体" 10.5 pt bold: the close mark of the binding prompt.
QFont SongTiCloseMark();

} // namespace quillom
