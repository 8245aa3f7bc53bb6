// SPDX-License-Identifier: GPL-3.0-or-later
// The window never loses a profile file: one that holds anything but the window's own text
// (a part that did not load, a byte-order mark, an edit made while the window ran) is copied
// aside by the save that replaces it, and what saves cut short left behind is cleared at
// start-up.
#include <QTest>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

#include "form_fixture.h"
#include "profile/replace_file.h"

namespace quillom::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class ProfileKeep : public FormTest {
protected:
    fs::path Folder() const { return fs::path(dir.path().toStdString()); }

    Names Entries() const {
        Names names;
        for (const auto& e : fs::directory_iterator(Folder())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void WriteBytes(const fs::path& path, const std::string& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string ReadBytes(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The lines as the window writes them, each ended by CR LF.
    static std::string ProfileText(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) {
            text += l + "\r\n";
        }
        return text;
    }
};

// Reading stops at line 44, which a hand edit broke: the first 43 lines are in the window, the
// rest of the file is not, and the close (answered No) would have written defaults over it.
TEST_F(ProfileKeep, AFileThatDidNotLoadCompletelyIsKeptByTheFirstSave) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[0] = "69,0";
    lines[43] = "yes";              // RangedMode: no flag
    lines[44] = "#TRUE#,120";       // DpadMoves, WalkRadius: never read
    lines.emplace_back("my notes"); // after the 47th line
    const std::string broken = ProfileText(lines);
    WriteBytes(ProfilePath(), broken);
    Start();
    EXPECT_EQ(state.FollowKey, 69);
    EXPECT_EQ(state.WalkRadius, 50);

    boxes.answer_yes = false;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(ReadBytes(Folder() / "TheSets.txt.bak"), broken);
    std::vector<std::string> saved = DefaultProfileLines();
    saved[0] = "69,0";
    EXPECT_EQ(ReadProfile(), ProfileText(saved));

    // From then on the file is the window's own: later saves replace it without a copy, until
    // something else writes to it.
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(Entries(), (Names{"TheSets.txt", "TheSets.txt.bak"}));
    WriteBytes(ProfilePath(), "hand-edited again\r\n");
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(ReadProfile(), ProfileText(saved));
    EXPECT_EQ(ReadBytes(Folder() / "TheSets.txt.bak2"), "hand-edited again\r\n");
    EXPECT_EQ(Entries(), (Names{"TheSets.txt", "TheSets.txt.bak", "TheSets.txt.bak2"}));
    EXPECT_TRUE(boxes.shown.empty());
}

// While the copy cannot be made (the disk fills up during the copy here) the file is not
// replaced, the save says why, and the window goes on asking for the copy until a save gets
// through.
TEST_F(ProfileKeep, NoSaveReplacesTheFileWithoutItsCopy) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[0] = "69,0";
    lines.emplace_back(std::string(10000, 'n'));
    const std::string long_file = ProfileText(lines);
    WriteBytes(ProfilePath(), long_file);
    Start();

    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 2000; // the new profile fits, the copy does not
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    boxes.answer_yes = false;
    const bool closed = form->close();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    const std::string reason = std::make_error_code(std::errc::file_too_large).message();
    const QString failure =
        QString::fromUtf8("无法保存设置：") + QString::fromLocal8Bit(reason.c_str());
    EXPECT_EQ(boxes.shown, std::vector<QString>{failure});
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadProfile(), long_file);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_TRUE(boxes.asked[0].startsWith(failure));
    EXPECT_EQ(Entries(), Names{"TheSets.txt"});

    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(ReadBytes(Folder() / "TheSets.txt.bak"), long_file);
    EXPECT_NE(ReadProfile(), long_file);
}

// A key typed as its letter where its code is due ("W,#FALSE#" on line 2) binds nothing, but
// the file is not lost: the first save keeps it as the backup, and says nothing.
TEST_F(ProfileKeep, ATextItemWhereANumberIsDueIsKeptByTheFirstSave) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[1] = "W,#FALSE#";
    lines[46] = "#TRUE#"; // read all the same
    const std::string edited = ProfileText(lines);
    WriteBytes(ProfilePath(), edited);
    Start();
    EXPECT_EQ(state.ButtonKeys[1], 0);
    EXPECT_TRUE(state.ExtendedAxis);
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(ReadBytes(Folder() / "TheSets.txt.bak"), edited);
    lines[1] = "0,#FALSE#";
    EXPECT_EQ(ReadProfile(), ProfileText(lines));
    EXPECT_TRUE(boxes.shown.empty());
}

// A file saved by an editor as UTF-8 with a byte-order mark loads whole, the follow key
// included; the mark is not the window's own text, so the save keeps the file as it was. A
// missing file has nothing to keep.
TEST_F(ProfileKeep, AByteOrderMarkKeepsTheFollowKeyAndTheFile) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[0] = "69,0";
    const std::string marked = "\xEF\xBB\xBF" + ProfileText(lines);
    WriteBytes(ProfilePath(), marked);
    Start();
    EXPECT_EQ(state.FollowKey, 69);
    EXPECT_EQ(TextOf("TextKeyGS"), "E键");
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(ReadProfile(), ProfileText(lines));
    EXPECT_EQ(ReadBytes(Folder() / "TheSets.txt.bak"), marked);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProfileKeep, NoFileNoCopy) {
    Start();
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    EXPECT_EQ(ReadProfile(), ProfileText(DefaultProfileLines()));
    EXPECT_EQ(Entries(), Names{"TheSets.txt"});
}

TEST_F(ProfileKeep, StartUpRemovesWhatInterruptedSavesLeftAndNothingElse) {
    WriteProfile(DefaultProfileLines());
    WriteBytes(Folder() / "TheSets.txt.tmp-0123456789abcdef", "87,0\r\n49,#FAL");
    const Names others = {"TheSets.txt.bak", "TheSets.txt.tmp-mine", "notes.txt"};
    for (const std::string& name : others) {
        WriteBytes(Folder() / name, "keep");
    }
    Start();
    EXPECT_EQ(Entries(),
              (Names{"TheSets.txt", "TheSets.txt.bak", "TheSets.txt.tmp-mine", "notes.txt"}));
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace quillom::test
