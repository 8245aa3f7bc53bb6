// SPDX-License-Identifier: GPL-3.0-or-later
// A profile kept in the user's configuration folder: the window makes the missing folder when
// it saves, not at start-up, and only when told the folder may be missing (a save into a
// missing folder fails, and says so).
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "form_fixture.h"

namespace quillom::test {
namespace {

namespace fs = std::filesystem;

using ConfigFolder = FormTest;

TEST_F(ConfigFolder, SaveMakesTheMissingFolderOnlyWhenAsked) {
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "create" : "no create");
        const fs::path config = fs::path(dir.path().toStdString()) / "config";
        const fs::path profile = config / "quillom" / "TheSets.txt";
        MainForm::Setup setup{state, output, profile, &no_side_windows, &boxes, false};
        setup.create_profile_folder = create;
        MainForm window(setup);
        window.show();
        EXPECT_FALSE(fs::exists(config)) << "made at start-up";
        QTest::mouseClick(window.Control<QPushButton>(QStringLiteral("CommandSave")),
                          Qt::LeftButton);
        EXPECT_EQ(fs::is_regular_file(profile), create);
        // Without the folder the save fails, and says so.
        const std::string missing =
            std::make_error_code(std::errc::no_such_file_or_directory).message();
        EXPECT_EQ(boxes.shown, create
                                   ? std::vector<QString>{}
                                   : std::vector<QString>{QString::fromUtf8("无法保存设置：") +
                                                          QString::fromLocal8Bit(missing.c_str())});
        boxes.shown.clear();
        fs::remove_all(config);
    }
}

} // namespace
} // namespace quillom::test
