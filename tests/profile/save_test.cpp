// SPDX-License-Identifier: GPL-3.0-or-later
// Saving replaces the profile in one step: the old file survives every failure untouched, no
// temporary file is left behind, a replaced file keeps its permissions, and a symbolic link is
// replaced at its target. What a save cut short leaves behind goes at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "profile/profile.h"
#include "profile/replace_file.h"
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
    const WriteResult saved = SaveSettings(file_, DefaultState());
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(file_), 0640u);
}

TEST_F(ProfileSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
    ASSERT_TRUE(fs::create_directory(file_));
    WriteBytes(file_ / "inside.txt", "keep");
    const WriteResult saved = SaveSettings(file_, DefaultState());
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error(), std::errc::is_a_directory) << saved.Error().message();
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadBytes(file_ / "inside.txt"), "keep");
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"}) << "the temporary file is removed";
}

#ifndef _WIN32
// A named pipe, or a link to a device, is never replaced by a file, even by a save that is
// allowed to write over it (root may replace /dev/null itself).
TEST_F(ProfileSave, NoFileIsPutInPlaceOfAPipeOrADevice) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
    const WriteResult to_pipe = SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy);
    EXPECT_EQ(to_pipe.Error(), WriteError::kNotAFile) << to_pipe.Error().message();
    EXPECT_EQ(fs::symlink_status(file_).type(), fs::file_type::fifo);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});

    fs::remove(file_);
    fs::create_symlink("/dev/null", file_);
    const WriteResult to_device = SaveSettings(file_, DefaultState());
    EXPECT_EQ(to_device.Error(), WriteError::kNotAFile) << to_device.Error().message();
    EXPECT_EQ(fs::symlink_status("/dev/null").type(), fs::file_type::character);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}
#endif

TEST_F(ProfileSave, MissingFolderCreatesNothing) {
    const fs::path missing = folder_ / "gone";
    const WriteResult saved = SaveSettings(missing / "TheSets.txt", DefaultState());
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error(), std::errc::no_such_file_or_directory) << saved.Error().message();
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(folder_));
}

// A write that fails half-way, as on a full disk: the file size limit stops the temporary file
// after 100 bytes, even for root.
TEST_F(ProfileSave, WriteFailingHalfWayKeepsTheOldProfile) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);

    WriteResult saved;
    ASSERT_NO_FATAL_FAILURE(SaveWithFileLimit(100, OldProfile::kReplace, saved));

    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error(), std::errc::file_too_large) << saved.Error().message();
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
    const WriteResult saved = SaveSettings(file_, DefaultState());
    EXPECT_EQ(saved.Error(), std::errc::permission_denied) << saved.Error().message();
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

TEST_F(ProfileSave, ReadOnlyFileIsNotReplaced) {
    WriteBytes(file_, kDistinctText);
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    if (::access(file_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "permissions do not bind this user";
    }
    const WriteResult saved = SaveSettings(file_, DefaultState());
    EXPECT_EQ(saved.Error(), std::errc::permission_denied) << saved.Error().message();
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

#else
// The read-only attribute binds every user, administrators included.
TEST_F(ProfileSave, ReadOnlyFileIsNotReplaced) {
    WriteBytes(file_, kDistinctText);
    ASSERT_NE(::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const WriteResult saved = SaveSettings(file_, DefaultState());
    ::SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error().value(), int(ERROR_ACCESS_DENIED)) << saved.Error().message();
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

// Only names of the save's own pattern go, only files, and only beside a profile that is there.
TEST_F(ProfileSave, StartUpRemovesTheTemporaryFilesOfInterruptedSavesOnly) {
    WriteBytes(file_, kDistinctText);
    for (const char* stale :
         {"TheSets.txt.tmp-0123456789abcdef", "TheSets.txt.tmp-fedcba9876543210"}) {
        WriteBytes(folder_ / stale, "87,0\r\n49,#FA");
    }
    const Names kept = {
        "Other.txt.tmp-0123456789abcdef",
        "TheSets.txt.bak",
        "TheSets.txt.tmp-",
        "TheSets.txt.tmp-AAAAAAAAAAAAAAAA",
        "TheSets.txt.tmp-0123456789abcde",
        "TheSets.txt.tmp-0123456789abcdef0",
        "TheSets.txt.tmp-0123456789abcdeg",
        "TheSets.txt.tmp-0123456789abcdef.txt",
        "TheSets.txt.tmp.0123456789abcdef",
        "xTheSets.txt.tmp-0123456789abcdef",
        "notes.txt",
    };
    for (const std::string& name : kept) {
        WriteBytes(folder_ / name, "keep");
    }
    ASSERT_TRUE(fs::create_directory(folder_ / "TheSets.txt.tmp-00000000000000aa"));

    RemoveInterruptedSaves(file_);
    Names expected = kept;
    expected.emplace_back("TheSets.txt");
    expected.emplace_back("TheSets.txt.tmp-00000000000000aa");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(), expected);
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    for (const std::string& name : kept) {
        EXPECT_EQ(ReadBytes(folder_ / name), "keep") << name;
    }

    // Without a profile in place a leftover may hold the only copy of one: it stays.
    fs::remove(file_);
    WriteBytes(folder_ / "TheSets.txt.tmp-0123456789abcdef", kDistinctText);
    RemoveInterruptedSaves(file_);
    EXPECT_EQ(ReadBytes(folder_ / "TheSets.txt.tmp-0123456789abcdef"), kDistinctText);
}

#ifndef _WIN32
// A save killed half-way through writing leaves its temporary file: here the file size limit's
// signal, with its default action, ends the saving process after 100 bytes. The profile is
// untouched, and the next start-up removes the leftover.
TEST_F(ProfileSave, WhatAKilledSaveLeavesIsRemovedAtTheNextStart) {
    WriteBytes(file_, kDistinctText);
    ASSERT_NO_FATAL_FAILURE(SaveKilledAfter(100, OldProfile::kReplace));
    const Names left = FolderEntries();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].substr(0, 16), "TheSets.txt.tmp-");
    EXPECT_EQ(ReadBytes(folder_ / left[1]), kDefaultText.substr(0, 100));
    EXPECT_EQ(ReadBytes(file_), kDistinctText);

    RemoveInterruptedSaves(file_);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
}

std::vector<std::string> EntriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A profile kept elsewhere through a symbolic link (a synced folder, one profile for several
// copies of the tool): the save replaces the file the link points to, with its permissions,
// and the link stays as it was.
TEST_F(ProfileSave, ALinkedProfileIsReplacedAtItsTarget) {
    const fs::path elsewhere = folder_ / "elsewhere";
    ASSERT_TRUE(fs::create_directory(elsewhere));
    const fs::path real = elsewhere / "real.txt";
    using Links = std::vector<std::pair<fs::path, fs::path>>; // link, what it holds
    const struct {
        const char* what;
        Links links;
    } cases[] = {
        {"absolute link", {{file_, real}}},
        {"relative link", {{file_, "elsewhere/real.txt"}}},
        {"chain of links",
         {{file_, "middle.txt"}, {folder_ / "middle.txt", "elsewhere/../elsewhere/real.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        fs::remove(folder_ / "middle.txt");
        WriteBytes(real, kDistinctText);
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        for (const auto& [link, target] : c.links) {
            fs::create_symlink(target, link);
        }
        const Names before = FolderEntries();

        // Stale temporary files of the target (and of the link, from a save that wrote
        // beside it) go at the start too.
        WriteBytes(elsewhere / "real.txt.tmp-0123456789abcdef", "half");
        WriteBytes(folder_ / "TheSets.txt.tmp-0123456789abcdef", "half");
        RemoveInterruptedSaves(file_);
        EXPECT_EQ(FolderEntries(), before);
        EXPECT_EQ(EntriesOf(elsewhere), Names{"real.txt"});

        MapperState loaded = DefaultState();
        EXPECT_EQ(LoadSettings(file_, loaded), LoadResult::kComplete);
        ASSERT_TRUE(SaveSettings(file_, DefaultState()));
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), target) << link;
        }
        EXPECT_EQ(ReadBytes(real), kDefaultText);
        EXPECT_EQ(ModeOf(real), 0640u);
        EXPECT_EQ(FolderEntries(), before);
        EXPECT_EQ(EntriesOf(elsewhere), Names{"real.txt"});
    }
}

// A link to a file that is not there yet gets it, in the folder the link names, as a first save
// without a link would. A target folder that is missing (a drive not mounted) is not made, and
// a loop of links names no file: nothing changes then.
TEST_F(ProfileSave, ADanglingLinkGetsItsTargetAndALoopNothing) {
    ASSERT_TRUE(fs::create_directory(folder_ / "elsewhere"));
    fs::create_symlink("elsewhere/real.txt", file_);
    ASSERT_TRUE(SaveSettings(file_, DefaultState()));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(folder_ / "elsewhere" / "real.txt"), kDefaultText);
    EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "elsewhere"}));
    fs::remove_all(folder_ / "elsewhere");

    using Links = std::vector<std::pair<fs::path, fs::path>>;
    const struct {
        const char* what;
        Links links;
    } cases[] = {
        {"target folder missing", {{file_, "gone/real.txt"}}},
        {"loop", {{file_, "loop.txt"}, {folder_ / "loop.txt", "TheSets.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file_);
        fs::remove(folder_ / "loop.txt");
        for (const auto& [link, target] : c.links) {
            fs::create_symlink(target, link);
        }
        const Names before = FolderEntries();
        MapperState s = DefaultState();
        EXPECT_EQ(LoadSettings(file_, s), LoadResult::kNoFile);
        EXPECT_FALSE(SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy));
        RemoveInterruptedSaves(file_);
        for (const auto& [link, target] : c.links) {
            EXPECT_EQ(fs::read_symlink(link), target) << link;
        }
        EXPECT_EQ(FolderEntries(), before);
    }
}
#endif

} // namespace
} // namespace quillom
