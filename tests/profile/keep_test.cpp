// SPDX-License-Identifier: GPL-3.0-or-later
// A profile file that did not load completely is copied aside, byte for byte, before a save
// replaces it: never over an older copy, never twice the same, never half written under a
// backup's name, and without a complete copy the file is not replaced at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "profile/profile.h"
#include "profile/replace_file.h"
#include "profile_fixture.h"

namespace quillom {
namespace {

using ProfileKeep = ProfileFolder;
using Names = std::vector<std::string>;

// Loads the file as the start-up does, then saves what was loaded the way the window does:
// keeping a copy of the old file when it did not load completely. Returns the saved profile.
MapperState LoadAndSave(const fs::path& file) {
    MapperState s = DefaultState();
    const LoadResult loaded = LoadSettings(file, s);
    EXPECT_TRUE(SaveSettings(
        file, s, loaded == LoadResult::kIncomplete ? OldProfile::kKeepCopy : OldProfile::kReplace));
    return s;
}

TEST_F(ProfileKeep, AFileThatDidNotLoadCompletelyIsKeptByteForByte) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"ends after line 45", FirstLines(kDistinctText, 45)},
        // Read to the end, but the text in place of the numbers is in no field.
        {"W,#FALSE# on line 2", WithItem(kDistinctText, 2, "W")},
        {"abc", WithItem(kDistinctText, 2, "abc")},
        {"65abc", WithItem(kDistinctText, 2, "65abc")},
        {"0x41", WithItem(kDistinctText, kPovUpKeyItem, "0x41")},
        {"unreadable item, notes after it",
         WithItem(kDistinctText, kRangedModeItem, "#YES#") + "my notes: 9 = town portal\r\n"},
        {"UTF-16 with its mark", Utf16(kDistinctText)},
        {"UTF-16, big-endian, no mark", Utf16(kDistinctText, true, false)},
        {"every byte value",
         [] {
             std::string all;
             for (int b = 255; b >= 0; --b) {
                 all += char(b);
             }
             return all;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(BackupPath(file_, 1));
        WriteBytes(file_, c.text);
        const MapperState saved = LoadAndSave(file_);
        EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), c.text);
        EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak"}));
        // The new file is the complete profile that was loaded.
        MapperState again = DefaultState();
        EXPECT_EQ(LoadSettings(file_, again), LoadResult::kComplete);
        EXPECT_TRUE(Profile(again) == Profile(saved));
    }
}

// Nothing to keep: a missing file, a file that loaded completely, an empty file, or a file gone
// by the time of the save.
TEST_F(ProfileKeep, NoCopyWhereNothingWouldBeLost) {
    LoadAndSave(file_);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});

    WriteBytes(file_, kDistinctText + "lines after the 47th are never read\r\n");
    LoadAndSave(file_);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});

    WriteBytes(file_, "");
    LoadAndSave(file_);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});

    fs::remove(file_);
    EXPECT_TRUE(SaveSettings(file_, DistinctState(), OldProfile::kKeepCopy));
    EXPECT_EQ(ReadBytes(file_), kDistinctText);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

// A backup from an earlier broken file is the user's too: a later one takes the next number. A
// file already kept under some number is not copied again, so a file that stays broken (its
// save keeps failing, or it keeps being broken the same way) does not fill the folder.
TEST_F(ProfileKeep, OlderBackupsAreNeverOverwrittenAndNoFileIsKeptTwice) {
    const std::string first = FirstLines(kDistinctText, 10);
    const std::string second = FirstLines(kDistinctText, 20);
    WriteBytes(BackupPath(file_, 1), first);
    WriteBytes(file_, second);
    ASSERT_TRUE(SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), first);
    EXPECT_EQ(ReadBytes(BackupPath(file_, 2)), second);
    EXPECT_EQ(BackupPath(file_, 2).filename().string(), "TheSets.txt.bak2");

    // The same broken file again, and the first one again: both are kept already.
    for (const std::string& text : {second, first}) {
        WriteBytes(file_, text);
        ASSERT_TRUE(SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy));
        EXPECT_EQ(ReadBytes(file_), kDefaultText);
        EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak", "TheSets.txt.bak2"}));
    }

    // A name taken by something else than a file is passed over.
    fs::create_directory(BackupPath(file_, 3));
    const std::string third = FirstLines(kDistinctText, 30);
    WriteBytes(file_, third);
    ASSERT_TRUE(SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy));
    EXPECT_TRUE(fs::is_directory(BackupPath(file_, 3)));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 4)), third);
}

// Past the hundredth backup the first free name is taken all the same.
TEST_F(ProfileKeep, PastTheHundredthBackupTheNextFreeNameIsTaken) {
    for (int n = 1; n <= 100; ++n) {
        WriteBytes(BackupPath(file_, n), "an older profile " + std::to_string(n));
    }
    const std::string broken = FirstLines(kDistinctText, 45);
    WriteBytes(file_, broken);
    ASSERT_TRUE(SaveSettings(file_, DefaultState(), OldProfile::kKeepCopy));
    EXPECT_EQ(BackupPath(file_, 101).filename().string(), "TheSets.txt.bak101");
    EXPECT_EQ(ReadBytes(BackupPath(file_, 101)), broken);
    EXPECT_EQ(ReadBytes(BackupPath(file_, 100)), "an older profile 100");
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
}

#ifndef _WIN32
// The disk fills up during the copy (the file size limit stops it after 2000 bytes, even for
// root; the new profile, written first, is smaller): no partial copy is left, and the file is
// not replaced.
TEST_F(ProfileKeep, ACopyFailingHalfWayLeavesTheFileAsItWas) {
    const std::string broken = FirstLines(kDistinctText, 45) + std::string(10000, 'x');
    WriteBytes(file_, broken);

    WriteResult saved;
    ASSERT_NO_FATAL_FAILURE(SaveWithFileLimit(2000, OldProfile::kKeepCopy, saved));

    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Error(), std::errc::file_too_large) << saved.Error().message();
    EXPECT_EQ(ReadBytes(file_), broken);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
}

// The program killed while it copies (here by the file size limit's signal, with its default
// action, after 2000 bytes of the copy; the new profile, written first, is smaller): no file
// under a backup name holds part of the copy. What is left are temporary files, which the next
// start removes, and the next save then keeps the whole file.
TEST_F(ProfileKeep, ACopyCutShortLeavesNoBackupNameBehind) {
    const std::string broken = FirstLines(kDistinctText, 45) + std::string(10000, 'x');
    WriteBytes(file_, broken);
    ASSERT_NO_FATAL_FAILURE(SaveKilledAfter(2000, OldProfile::kKeepCopy));
    const Names left = FolderEntries();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "TheSets.txt");
    std::vector<std::string> copied;
    for (std::size_t i = 1; i < left.size(); ++i) {
        EXPECT_EQ(left[i].substr(0, 16), "TheSets.txt.tmp-") << left[i];
        copied.push_back(ReadBytes(folder_ / left[i]));
    }
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{broken.substr(0, 2000), kDefaultText}))
        << "the cut-short copy and the complete new profile";
    EXPECT_EQ(ReadBytes(file_), broken);

    RemoveInterruptedSaves(file_);
    EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
    LoadAndSave(file_);
    EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), broken);
    EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak"}));
}

// Through a symbolic link the copy holds the linked file's bytes and lies beside the link, in
// the program's folder where the user looks; the link stays.
TEST_F(ProfileKeep, ALinkedFileIsKeptBesideTheLink) {
    ASSERT_TRUE(fs::create_directory(folder_ / "elsewhere"));
    const fs::path real = folder_ / "elsewhere" / "real.txt";
    const std::string broken = Utf16(kDistinctText);
    WriteBytes(real, broken);
    fs::create_symlink(real, file_);
    LoadAndSave(file_);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), broken);
    MapperState again = DefaultState();
    EXPECT_EQ(LoadSettings(real, again), LoadResult::kComplete);
    EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak", "elsewhere"}));
}
#endif

} // namespace
} // namespace quillom
