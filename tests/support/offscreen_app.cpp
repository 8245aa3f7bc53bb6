// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the side-window tests in a QApplication on the offscreen platform, with one 1920 by
// 1080 screen at 96 dpi so that window placement can be checked.
#include "offscreen_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quillom::test {

int RunWithOffscreenApplication(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return 2;
        }
        file.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920,
                       "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
                       "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace quillom::test
