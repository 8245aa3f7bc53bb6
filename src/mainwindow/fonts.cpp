// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Chinese fonts and the installed families that stand in for them.
#include "mainwindow/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace quillom {

namespace {

// Families tried in order; the first one installed stands in.
const char* const kSansCandidates[] = {
    "Microsoft YaHei",    "WenQuanYi Micro Hei", "Noto Sans CJK SC",
    "Source Han Sans SC", "WenQuanYi Zen Hei",   "Droid Sans Fallback",
};
const char* const kSerifCandidates[] = {
    "SimSun", "NSimSun", "AR PL UMing CN", "Noto Serif CJK SC", "Source Han Serif SC",
};

QStringList Installed(const char* const* begin, const char* const* end,
                      const QStringList& families) {
    QStringList found;
    for (const char* const* c = begin; c != end; ++c) {
        const QString name = QString::fromUtf8(*c);
        if (families.contains(name, Qt::CaseInsensitive)) {
            found << name;
        }
    }
    return found;
}

} // namespace

void InstallFontSubstitutes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const QStringList families = QFontDatabase::families();
    const QStringList sans =
        Installed(std::begin(kSansCandidates), std::end(kSansCandidates), families);
    QStringList serif =
        Installed(std::begin(kSerifCandidates), std::end(kSerifCandidates), families);
    // No Song face: a clear sans face reads better than a missing glyph.
    serif << sans;
    const QString yahei = QString::fromUtf8(kYaHei);
    const QString songti = QString::fromUtf8(kSongTi);
    if (!families.contains(yahei) && !sans.isEmpty()) {
        QFont::insertSubstitutions(yahei, sans);
    }
    if (!families.contains(songti) && !serif.isEmpty()) {
        QFont::insertSubstitutions(songti, serif);
    }
}

QFont YaHei(double point_size, bool bold) {
    QFont f(QString::fromUtf8(kYaHei));
    f.setPointSizeF(point_size);
    f.setBold(bold);
    return f;
}

QFont SongTiCloseMark() {
    QFont f(QString::fromUtf8(kSongTi));
    f.setPointSizeF(10.5);
    f.setBold(true);
    return f;
}

} // namespace quillom
