// SPDX-License-Identifier: GPL-3.0-or-later
// Making the profile's folder before the first save: missing folders are made for the owner
// alone, existing ones are left as they are, and something else in the way stops it.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "profile/profile.h"
#include "profile/profile_folder.h"
#include "profile_fixture.h"

namespace quillom {
namespace {

using ProfileFolderCreation = ProfileFolder;

TEST_F(ProfileFolderCreation, MakesEveryMissingFolderAndTheSaveLands) {
    const fs::path config = folder_ / "config";
    const fs::path file = config / "quillom" / "TheSets.txt";
#ifndef _WIN32
    const mode_t old_mask = ::umask(022);
#endif
    const bool made = CreateProfileFolder(file);
#ifndef _WIN32
    ::umask(old_mask);
#endif
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(config / "quillom"));
#ifndef _WIN32
    for (const fs::path& made_folder : {config, config / "quillom"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made_folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made_folder;
    }
#endif
    // Nothing but the folders: the file itself is the save's to write.
    EXPECT_TRUE(fs::is_empty(config / "quillom"));
    ASSERT_TRUE(SaveSettings(file, DefaultState()));
    EXPECT_EQ(ReadBytes(file), kDefaultText);
    // A second call finds the folder there.
    EXPECT_TRUE(CreateProfileFolder(file));
    EXPECT_EQ(ReadBytes(file), kDefaultText);
}

#ifndef _WIN32
TEST_F(ProfileFolderCreation, ExistingFolderKeepsItsRights) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0751), 0);
    EXPECT_TRUE(CreateProfileFolder(file_));
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
}
#endif

TEST_F(ProfileFolderCreation, FileInTheFoldersPlaceStopsIt) {
    WriteBytes(folder_ / "config", "not a folder");
    std::error_code reason;
    EXPECT_FALSE(CreateProfileFolder(folder_ / "config" / "quillom" / "TheSets.txt", &reason));
    EXPECT_EQ(reason, std::errc::not_a_directory) << reason.message();
    EXPECT_EQ(ReadBytes(folder_ / "config"), "not a folder");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"config"}));
}

#ifndef _WIN32
TEST_F(ProfileFolderCreation, UnwritableParentStopsIt) {
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    if (::access(folder_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permissions do not bind this user";
    }
    std::error_code reason;
    EXPECT_FALSE(CreateProfileFolder(folder_ / "config" / "quillom" / "TheSets.txt", &reason));
    EXPECT_EQ(reason, std::errc::permission_denied) << reason.message();
    EXPECT_TRUE(FolderEntries().empty());
}
#endif

} // namespace
} // namespace quillom
