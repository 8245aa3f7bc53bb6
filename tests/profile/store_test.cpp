// SPDX-License-Identifier: GPL-3.0-or-later
// A run's saves never replace bytes the program did not write without a copy: whatever form the
// file takes beyond the program's own text, and whatever changed it while the program ran, the
// save finds it and keeps it byte for byte first. The program's own changes make no copy.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_store.h"
#include "profile/replace_file.h"
#include "profile_fixture.h"

namespace quillom {
namespace {

using ProfileStoreKeep = ProfileFolder;
using Names = std::vector<std::string>;

// Every "\r\n" of `text` replaced by `line_end`.
std::string WithLineEnds(std::string_view text, std::string_view line_end) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "\r\n") {
            out += line_end;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The file as it is at start-up, the file as another program leaves it while this one runs
// (none: untouched), and whether the save must keep a copy of what it finds.
struct FileForm {
    const char* what;
    std::optional<std::string> at_start;
    std::optional<std::string> while_running;
    bool kept;
};

std::vector<FileForm> FileForms() {
    const std::string own = kDistinctText;
    std::string same_size_edit = own;
    same_size_edit[1] = '8'; // the follow key 69 becomes 68
    return {
        {"the program's own text", own, {}, false},
        {"no file", {}, {}, false},
        {"an empty file", std::string(), {}, false},
        {"notes after the last item", own + "my notes: 9 = town portal\r\n", {}, true},
        {"a 10 MB tail", own + std::string(10 << 20, 'n'), {}, true},
        {"a number written with a fraction", WithItem(own, kPovUpKeyItem, "37.7"), {}, true},
        {"a number with a plus sign", WithItem(own, kPovUpKeyItem, "+38"), {}, true},
        {"a number after a blank", WithItem(own, kPovUpKeyItem, " 38"), {}, true},
        {"CR-only line ends", WithLineEnds(own, "\r"), {}, true},
        {"LF-only line ends", WithLineEnds(own, "\n"), {}, true},
        {"no last line end", own.substr(0, own.size() - 2), {}, true},
        {"a UTF-8 byte-order mark", kUtf8Mark + own, {}, true},
        {"a file that ends early", FirstLines(own, 45), {}, true},
        {"a walk radius of 0 read as 50", WithItem(own, kWalkRadiusItem, "0"), {}, true},
        {"UTF-16", Utf16(own), {}, true},
        {"edited while the program runs", own, kDefaultText, true},
        {"edited to the same size", own, same_size_edit, true},
        {"made while the program runs", {}, kDefaultText, true},
        {"emptied while the program runs", own, std::string(), false},
    };
}

TEST_F(ProfileStoreKeep, BytesTheProgramDidNotWriteAreKeptBeforeTheSave) {
    for (const FileForm& form : FileForms()) {
        SCOPED_TRACE(form.what);
        for (const std::string& name : FolderEntries()) {
            fs::remove(folder_ / name);
        }
        if (form.at_start) {
            WriteBytes(file_, *form.at_start);
        }
        ProfileStore store(file_);
        MapperState s = DefaultState();
        (void)store.Load(s);
        // The player changes a binding in the window: the program's own change.
        s.ButtonKeys[3] = 77;
        if (form.while_running) {
            WriteBytes(file_, *form.while_running);
        }
        const std::string found = ReadBytes(file_);
        ASSERT_TRUE(store.Save(s));
        EXPECT_EQ(ReadBytes(file_), ProfileText(s));
        if (form.kept) {
            EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), found);
            EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak"}));
        } else {
            EXPECT_EQ(FolderEntries(), Names{"TheSets.txt"});
        }
    }
}

// After its own save the file is the program's: further saves replace it without a copy, however
// the profile changed, until something else writes to it.
TEST_F(ProfileStoreKeep, WhatTheProgramWroteIsKnownUntilSomethingElseWrites) {
    WriteBytes(file_, kUtf8Mark + kDistinctText);
    ProfileStore store(file_);
    MapperState s = DefaultState();
    (void)store.Load(s);
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), kUtf8Mark + kDistinctText);

    for (const int32_t key : {70, 71, 70}) {
        s.FollowKey = key;
        ASSERT_TRUE(store.Save(s));
    }
    EXPECT_EQ(ReadBytes(file_), ProfileText(s));
    EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak"}));

    // A text editor saves the file while the program runs.
    const std::string edited = ReadBytes(file_) + "9 = town portal\r\n";
    WriteBytes(file_, edited);
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 2)), edited);
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(FolderEntries(), (Names{"TheSets.txt", "TheSets.txt.bak", "TheSets.txt.bak2"}));
}

// A folder that the save cannot make fails it with the reason the folder was not made, not
// with the missing folder that follows from it.
TEST_F(ProfileStoreKeep, AFolderThatCannotBeMadeIsTheReason) {
    WriteBytes(folder_ / "config", "not a folder");
    ProfileStore store(folder_ / "config" / "quillom" / "TheSets.txt", true);
    MapperState s = DefaultState();
    EXPECT_EQ(store.Load(s), LoadResult::kNoFile);
    const WriteResult saved = store.Save(s);
    EXPECT_EQ(saved.Error(), std::errc::not_a_directory) << saved.Error().message();
    EXPECT_EQ(FolderEntries(), Names{"config"});
}

#ifndef _WIN32
// A save that found a changed file and could not keep it goes on keeping it: the next save does
// not take the file for the program's own. (The disk fills up during the copy.)
TEST_F(ProfileStoreKeep, AFailedSaveLeavesTheFileUnknown) {
    ProfileStore store(file_);
    MapperState s = DefaultState();
    (void)store.Load(s);
    ASSERT_TRUE(store.Save(s));
    const std::string edited = kDefaultText + std::string(10000, 'n');
    WriteBytes(file_, edited);
    WriteResult saved;
    ASSERT_NO_FATAL_FAILURE(WithFileLimit(2000, [&] { saved = store.Save(s); }));
    EXPECT_EQ(saved.Error(), std::errc::file_too_large) << saved.Error().message();
    EXPECT_EQ(ReadBytes(file_), edited);
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(ReadBytes(BackupPath(file_, 1)), edited);
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
}
#endif

} // namespace
} // namespace quillom
