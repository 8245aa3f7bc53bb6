// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceFileW failing in the ways Windows documents, put in its place: after 1176 or 1177 the
// old profile may be gone already and the new file is moved into place instead of deleted;
// after any other failure the old file stays, nothing is left behind, and the failure's reason
// is the system's.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "profile/profile.h"
#include "profile/replace_file.h"
#include "windows_support.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using Names = std::vector<std::string>;

constexpr std::string_view kOld = "the old profile\r\n";
constexpr std::string_view kNew = "the new profile\r\n";

// ERROR_UNABLE_TO_MOVE_REPLACEMENT without a backup name: the replaced file is gone, the
// replacement still has its own name.
int GoneThen1176(const wchar_t* replaced, const wchar_t*) {
    ::DeleteFileW(replaced);
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the replaced file lives on under another name.
int MovedAsideThen1177(const wchar_t* replaced, const wchar_t*) {
    ::MoveFileW(replaced, (std::wstring(replaced) + L".moved").c_str());
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

// 1176, and something has taken the file's name, so the move that follows fails too.
int GoneAndBlockedThen1176(const wchar_t* replaced, const wchar_t*) {
    ::DeleteFileW(replaced);
    ::CreateDirectoryW(replaced, nullptr);
    ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

// A failure that touches nothing (another program holds the file).
int SharingViolation(const wchar_t*, const wchar_t*) {
    ::SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
}

class ReplaceFailure : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            fs::temp_directory_path() /
            ("quillom-replace-" + std::to_string(::GetCurrentProcessId()) + "-" + info->name());
        fs::remove_all(folder_);
        ASSERT_TRUE(fs::create_directories(folder_));
        file_ = folder_ / "TheSets.txt";
        Write(file_, kOld);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    static void Write(const fs::path& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    Names Entries() const {
        Names names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    WriteResult Replace(ReplaceFileCall replace_file, bool keep_old_copy = false) {
        ReplaceOptions options;
        options.keep_old_copy = keep_old_copy;
        options.replace_file = replace_file;
        return ReplaceFileContents(file_, kNew, options);
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(ReplaceFailure, AfterTheOldFileWasMovedAwayTheNewOneIsMovedIntoPlace) {
    EXPECT_TRUE(Replace(GoneThen1176));
    EXPECT_EQ(FileBytes(file_), kNew);
    EXPECT_EQ(Entries(), Names{"TheSets.txt"});

    Write(file_, kOld);
    EXPECT_TRUE(Replace(MovedAsideThen1177));
    EXPECT_EQ(FileBytes(file_), kNew);
    EXPECT_EQ(Entries(), (Names{"TheSets.txt", "TheSets.txt.moved"}));
    EXPECT_EQ(FileBytes(folder_ / "TheSets.txt.moved"), kOld);
}

// The copy of a file that did not load completely is made before ReplaceFileW runs, so it is
// there whatever ReplaceFileW then does to the old file.
TEST_F(ReplaceFailure, TheCopyIsMadeFirst) {
    EXPECT_TRUE(Replace(GoneThen1176, true));
    EXPECT_EQ(FileBytes(file_), kNew);
    EXPECT_EQ(FileBytes(BackupPath(file_, 1)), kOld);
}

TEST_F(ReplaceFailure, AnyOtherFailureKeepsTheOldFileAndLeavesNothing) {
    const WriteResult replaced = Replace(SharingViolation);
    EXPECT_FALSE(replaced);
    // The system's reason is what the window tells the player.
    EXPECT_EQ(replaced.Error(), std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    EXPECT_EQ(FileBytes(file_), kOld);
    EXPECT_EQ(Entries(), Names{"TheSets.txt"});
}

// When even the move fails, the new file is the only profile left: it stays, and the start-up
// keeps it for as long as no profile is in place.
TEST_F(ReplaceFailure, ANewFileThatCannotBeMovedStays) {
    EXPECT_FALSE(Replace(GoneAndBlockedThen1176));
    const Names left = Entries();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], "TheSets.txt");
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(left[1].substr(0, 16), "TheSets.txt.tmp-");
    EXPECT_EQ(FileBytes(folder_ / left[1]), kNew);

    RemoveInterruptedSaves(file_);
    ASSERT_TRUE(::RemoveDirectoryW(file_.c_str()));
    RemoveInterruptedSaves(file_);
    EXPECT_EQ(Entries(), Names{left[1]});

    // Once a profile is in place again, the leftover goes at the next start.
    Write(file_, kOld);
    RemoveInterruptedSaves(file_);
    EXPECT_EQ(Entries(), Names{"TheSets.txt"});
}

} // namespace
} // namespace quillom
