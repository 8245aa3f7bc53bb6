// Saving replaces the profile in one step: the old file survives every failure untouched, no
// temporary file is left behind, and a replaced file keeps its permissions.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "profile/profile.h"
#include "profile_fixture.h"

namespace quillom {
namespace {

using ProfileSave = ProfileFolder;
using Names = std::vector<std::string>;

#ifndef _WIN32
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}
#endif

TEST_F(ProfileSave, ReplacesALongerOldFileWhole) {
    WriteBytes(file_, std::string(10000, 'x'));
    ASSERT_TRUE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

// Unix permissions, the file size limit and read-only modes: Windows has the read-only
// attribute in their place (below).
#ifndef _WIN32
TEST_F(ProfileSave, KeepsTheOldFilesPermissions) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(file_.c_str(), 0604), 0);
    ASSERT_TRUE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ModeOf(file_), 0604u);
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
}

TEST_F(ProfileSave, NewFileGetsTheUsualPermissions) {
    const mode_t old_mask = ::umask(027);
    const bool saved = SaveSettings(file_, DefaultState());
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(file_), 0640u);
}

TEST_F(ProfileSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
    ASSERT_TRUE(fs::create_directory(file_));
    WriteBytes(file_ / "inside.txt", "keep");
    EXPECT_FALSE(SaveSettings(file_, DefaultState()));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadBytes(file_ / "inside.txt"), "keep");
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"}) << "the temporary file is removed";
}

TEST_F(ProfileSave, MissingFolderCreatesNothing) {
    const fs::path missing = folder_ / "gone";
    EXPECT_FALSE(SaveSettings(missing / "TheSets.txt", DefaultState()));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(folder_));
}

// A write that fails half-way, as on a full disk: the file size limit stops the temporary file
// after 100 bytes, even for root.
TEST_F(ProfileSave, WriteFailingHalfWayKeepsTheOldProfile) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);

    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 100;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveSettings(file_, DefaultState());
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(ModeOf(file_), 0640u);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"}) << "the temporary file is removed";
}

// Permissions do not stop root, so these two run only for an ordinary user.
TEST_F(ProfileSave, ReadOnlyFolderKeepsTheOldProfile) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    if (::access(folder_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permissions do not bind this user";
    }
    EXPECT_FALSE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

TEST_F(ProfileSave, ReadOnlyFileIsNotReplaced) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    if (::access(file_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permissions do not bind this user";
    }
    EXPECT_FALSE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

#else
// The read-only attribute binds every user, administrators included.
TEST_F(ProfileSave, ReadOnlyFileIsNotReplaced) {
    WriteBytes(file_, kDistinctText);
    ASSERT_NE(::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const bool saved = SaveSettings(file_, DefaultState());
    ::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}
#endif

TEST_F(ProfileSave, SavesAgainOverItsOwnFile) {
    ASSERT_TRUE(SaveSettings(file_, DistinctState()));
    ASSERT_TRUE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

} // namespace
} // namespace quillom
