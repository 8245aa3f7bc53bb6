// SPDX-License-Identifier: GPL-3.0-or-later
// Writing TheSets.txt byte for byte and reading it back: round trips, files that end early,
// the walk-radius rule, and how the reader takes odd items, line ends and junk.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "profile/profile.h"
#include "profile_fixture.h"

namespace quillom {
namespace {

using ProfileFile = ProfileFolder;
using namespace std::string_view_literals;

// Loads `text` into a state that holds the default profile and some live values that no load
// may touch.
MapperState LoadText(const fs::path& file, std::string_view text) {
    WriteBytes(file, text);
    MapperState s = DefaultState();
    s.CentreX = 640;
    s.AttackRadius = 128;
    s.MouseLocked = false;
    LoadSettings(file, s);
    EXPECT_EQ(s.CentreX, 640);
    EXPECT_EQ(s.AttackRadius, 128);
    EXPECT_FALSE(s.MouseLocked);
    EXPECT_EQ(s.WalkRadiusMax, 140);
    return s;
}

TEST(ProfilePathIn, JoinsTheFolderAndTheFileName) {
#ifdef _WIN32
    EXPECT_EQ(ProfilePathIn("C:\\Games\\Quillom"), "C:\\Games\\Quillom\\TheSets.txt");
    EXPECT_EQ(ProfilePathIn("C:\\"), "C:\\\\TheSets.txt");
#else
    EXPECT_EQ(ProfilePathIn("/opt/quillom"), "/opt/quillom/TheSets.txt");
    EXPECT_EQ(ProfilePathIn("/"), "//TheSets.txt");
#endif
}

TEST_F(ProfileFile, DefaultProfileIsWrittenByteForByte) {
    ASSERT_TRUE(SaveSettings(file_, DefaultState()));
    EXPECT_EQ(ReadBytes(file_), kDefaultText);
}

TEST_F(ProfileFile, EveryFieldGoesToItsPlaceAndComesBack) {
    const MapperState distinct = DistinctState();
    ASSERT_TRUE(SaveSettings(file_, distinct));
    EXPECT_EQ(ReadBytes(file_), kDistinctText);

    MapperState loaded = DefaultState();
    LoadSettings(file_, loaded);
    EXPECT_TRUE(Profile(loaded) == Profile(distinct));
    EXPECT_EQ(loaded.ButtonKeys[5], kKeyDeleted);
    EXPECT_EQ(loaded.ButtonKeys[7], INT32_MIN);
    EXPECT_EQ(loaded.PovAngles[1], -9000);
}

TEST_F(ProfileFile, MissingEmptyOrUnreadableFileLeavesTheDefaults) {
    const MapperState defaults = DefaultState();
    MapperState s = defaults;
    LoadSettings(file_, s); // no file yet
    EXPECT_TRUE(Profile(s) == Profile(defaults));
    EXPECT_TRUE(fs::is_empty(folder_)) << "loading must not create the file";

    EXPECT_TRUE(Profile(LoadText(file_, "")) == Profile(defaults));
    // Junk with no item end: one over-long item.
    EXPECT_TRUE(Profile(LoadText(file_, std::string(5000, '\0'))) == Profile(defaults));

    fs::remove(file_);
    fs::create_directory(file_);
    s = defaults;
    LoadSettings(file_, s);
    EXPECT_TRUE(Profile(s) == Profile(defaults));
}

#ifndef _WIN32
// A device or a FIFO in the file's place is not read: the start-up neither reads forever nor
// waits for a writer.
TEST_F(ProfileFile, SpecialFilesAreNotRead) {
    MapperState s = DefaultState();
    LoadSettings("/dev/zero", s);
    EXPECT_TRUE(Profile(s) == Profile(DefaultState()));

    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    LoadSettings(file_, s);
    EXPECT_TRUE(Profile(s) == Profile(DefaultState()));
}
#endif

TEST_F(ProfileFile, FileEndingAfterLine45KeepsTheLaterDefaults) {
    const MapperState s = LoadText(file_, FirstLines(kDistinctText, 45));
    MapperState expected = DistinctState();
    expected.TriggerKey1 = 0;
    expected.TriggerKey2 = 0;
    expected.ExtendedAxis = false;
    EXPECT_TRUE(Profile(s) == Profile(expected));
}

TEST_F(ProfileFile, EachItemReplacesItsFieldAsSoonAsItIsRead) {
    // The file ends inside line 46: TriggerKey1 is taken, TriggerKey2 keeps its default.
    const MapperState s = LoadText(file_, FirstLines(kDistinctText, 45) + "16");
    EXPECT_EQ(s.TriggerKey1, 16);
    EXPECT_EQ(s.TriggerKey2, 0);
    EXPECT_EQ(s.WalkRadius, 131);
    // A comma with nothing after it is no item: the file ended.
    EXPECT_EQ(LoadText(file_, FirstLines(kDistinctText, 45) + "16,").TriggerKey2, 0);
}

TEST_F(ProfileFile, WalkRadiusZeroBecomesFiftyOnlyInACompleteFile) {
    const std::string zero = WithItem(kDistinctText, kWalkRadiusItem, "0");
    const std::string without_last_line_end = zero.substr(0, zero.size() - 2);
    const struct {
        const char* what;
        std::string text;
        int32_t walk_radius;
    } cases[] = {
        {"complete", zero, 50},
        {"complete, last line without CR LF", without_last_line_end, 50},
        {"complete, lines after the 47th", zero + "junk,#what#\r\n0\r\n", 50},
        // Read to the end, though not completely: text where a number is due reads as 0.
        {"text in place of a key code", WithItem(zero, kPovUpKeyItem, "abc"), 50},
        {"ends after line 45", FirstLines(zero, 45), 0},
        {"ends after line 46", FirstLines(zero, 46), 0},
        {"last item unreadable", WithItem(zero, 89, "#YES#"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadText(file_, c.text).WalkRadius, c.walk_radius) << c.what;
    }
}

// Only a file read up to its last item is complete; a file that is there but stopped early,
// for whatever reason, is not. What it does to the profile is what the tests above show.
TEST_F(ProfileFile, TellsWhetherTheWholeFileWasRead) {
    const struct {
        const char* what;
        std::string text;
        LoadResult result;
    } cases[] = {
        {"complete", kDistinctText, LoadResult::kComplete},
        {"complete, last line without CR LF", kDistinctText.substr(0, kDistinctText.size() - 2),
         LoadResult::kComplete},
        {"lines after the 47th", kDistinctText + "junk,#what#\r\n", LoadResult::kComplete},
        {"after a UTF-8 byte-order mark", kUtf8Mark + kDistinctText, LoadResult::kComplete},
        {"empty", "", LoadResult::kIncomplete},
        {"ends after line 45", FirstLines(kDistinctText, 45), LoadResult::kIncomplete},
        {"last item ends with a comma", FirstLines(kDistinctText, 46) + "#TRUE#,",
         LoadResult::kComplete},
        {"last item missing", FirstLines(kDistinctText, 46), LoadResult::kIncomplete},
        {"unreadable flag", WithItem(kDistinctText, kRangedModeItem, "#YES#"),
         LoadResult::kIncomplete},
        {"integer outside int32", WithItem(kDistinctText, kPovUpKeyItem, "1e10"),
         LoadResult::kIncomplete},
        {"UTF-16, little-endian", Utf16(kDistinctText), LoadResult::kIncomplete},
        {"UTF-16, big-endian", Utf16(kDistinctText, true), LoadResult::kIncomplete},
        {"UTF-16 without its mark", Utf16(kDistinctText, false, false), LoadResult::kIncomplete},
        {"junk", std::string(5000, '\0'), LoadResult::kIncomplete},
    };
    for (const auto& c : cases) {
        WriteBytes(file_, c.text);
        MapperState s = DefaultState();
        EXPECT_EQ(LoadSettings(file_, s), c.result) << c.what;
    }

    MapperState s = DefaultState();
    fs::remove(file_);
    EXPECT_EQ(LoadSettings(file_, s), LoadResult::kNoFile);
    fs::create_directory(file_);
    EXPECT_EQ(LoadSettings(file_, s), LoadResult::kNoFile);
    EXPECT_TRUE(Profile(s) == Profile(DefaultState()));
}

// A hand edit that put text where a number is due (the key's letter in place of its code, a
// hex code): the item reads as 0 and every later item is still read, but the file counts as not
// read completely, since the text is in no field and a save would lose it. A number in any
// spelling, and an empty item, lose nothing.
TEST_F(ProfileFile, TextWhereANumberIsDueReadsAsZeroAndLeavesTheFileIncomplete) {
    const struct {
        std::string item;
        int32_t value;
        LoadResult result;
    } cases[] = {
        {"W", 0, LoadResult::kIncomplete}, // "W,#FALSE#" on line 2
        {"abc", 0, LoadResult::kIncomplete},
        {"65abc", 0, LoadResult::kIncomplete},
        {"0x41", 0, LoadResult::kIncomplete},
        {"#FALSE#", 0, LoadResult::kIncomplete}, // a flag where the key code is due
        {" 6 5 ", 0, LoadResult::kIncomplete},
        {"", 0, LoadResult::kComplete},
        {"  ", 0, LoadResult::kComplete},
        {"0", 0, LoadResult::kComplete},
        {"+065", 65, LoadResult::kComplete},
        {"65.4", 65, LoadResult::kComplete},
        {"6.5e1", 65, LoadResult::kComplete},
    };
    const int kButton1KeyItem = 2; // line 2, first item
    for (const auto& c : cases) {
        SCOPED_TRACE("item \"" + c.item + "\"");
        WriteBytes(file_, WithItem(kDistinctText, kButton1KeyItem, c.item));
        MapperState s = DefaultState();
        EXPECT_EQ(LoadSettings(file_, s), c.result);
        MapperState expected = DistinctState();
        expected.ButtonKeys[1] = c.value;
        EXPECT_TRUE(Profile(s) == Profile(expected)) << "every other item is read";
    }
}

// Notepad and other editors may save the file as UTF-8 with a byte-order mark in front: the
// mark is skipped and the follow key, the first item, keeps its value. Only one whole mark at
// the very start is skipped; anywhere else its bytes are part of an item, as any other bytes.
TEST_F(ProfileFile, LeadingUtf8ByteOrderMarkIsSkipped) {
    const MapperState distinct = DistinctState();
    EXPECT_TRUE(Profile(LoadText(file_, kUtf8Mark + kDistinctText)) == Profile(distinct));
    EXPECT_EQ(LoadText(file_, kUtf8Mark + "  69,-1").FollowKey, 69);
    EXPECT_EQ(LoadText(file_, kUtf8Mark + FirstLines(kDistinctText, 45)).WalkRadius, 131);

    const MapperState defaults = DefaultState();
    EXPECT_TRUE(Profile(LoadText(file_, kUtf8Mark)) == Profile(defaults));
    EXPECT_EQ(LoadText(file_, kUtf8Mark + kUtf8Mark + kDistinctText).FollowKey, 0);
    EXPECT_EQ(LoadText(file_, "\xEF\xBB" + kDistinctText).FollowKey, 0);
    EXPECT_EQ(LoadText(file_, " " + kUtf8Mark + kDistinctText).FollowKey, 0);
    EXPECT_EQ(LoadText(file_, WithItem(kDistinctText, kPovUpKeyItem, kUtf8Mark + "38")).PovUpKey,
              0);
}

TEST_F(ProfileFile, OnlyTheSequenceOfItemsMatters) {
    auto replace_all = [](std::string text, std::string_view from, std::string_view to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    std::string mixed_ends = kDistinctText;
    for (std::size_t at = 0, n = 0; (at = mixed_ends.find("\r\n", at)) != std::string::npos; ++n) {
        mixed_ends.replace(at, 2, n % 3 == 0 ? "\r" : n % 3 == 1 ? "\n" : "\r\n");
        ++at;
    }
    const std::string single_line = replace_all(kDistinctText, "\r\n", ",");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"CR only", replace_all(kDistinctText, "\r\n", "\r")},
        {"LF only", replace_all(kDistinctText, "\r\n", "\n")},
        {"mixed line ends", mixed_ends},
        {"one line, CR LF at the end", single_line.substr(0, single_line.size() - 1) + "\r\n"},
        {"one line, nothing at the end", single_line.substr(0, single_line.size() - 1)},
        {"blanks around every comma", replace_all(kDistinctText, ",", " ,\t ")},
    };
    const MapperState distinct = DistinctState();
    for (const auto& c : cases) {
        EXPECT_TRUE(Profile(LoadText(file_, c.text)) == Profile(distinct)) << c.what;
    }
}

TEST_F(ProfileFile, EmptyItemsAndEmptyLinesReadAsZeroOrFalse) {
    // Line 1 empty: an item of its own, FollowKey 0; line 2 then supplies SpareKey.
    MapperState s = LoadText(file_, "\r\n" + kDistinctText);
    EXPECT_EQ(s.FollowKey, 0);
    EXPECT_EQ(s.SpareKey, 69);

    s = LoadText(file_, WithItem(WithItem(kDistinctText, 0, ""), 3, ""));
    EXPECT_EQ(s.FollowKey, 0);
    EXPECT_FALSE(s.ButtonAuto[1]);
    EXPECT_EQ(s.ExtendedAxis, true) << "reading went on to the end";
}

// An integer item in place of PovUpKey: what it reads as, or nullopt when it cannot be read.
// PovDownKey, the next item, shows whether reading went on.
TEST_F(ProfileFile, IntegerItems) {
    const struct {
        std::string text;
        std::optional<int32_t> value;
    } cases[] = {
        {"38", 38},
        {"", 0},
        {"   38", 38},
        {"\t38 \t ", 38},
        {"+38", 38},
        {"0038", 38},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Fractions round half to even.
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.4999", 2},
        {"2.5001", 3},
        {".5", 0},
        {"7.", 7},
        {"1e3", 1000},
        {"25E-1", 2},
        {"1e-400", 0},
        {"2147483646.5", 2147483646},
        {"-2147483648.5", INT32_MIN},
        // Not a number: 0, and reading goes on.
        {"abc", 0},
        {"12abc", 0},
        {"1 2", 0},
        {"-", 0},
        {".", 0},
        {"--1", 0},
        {"e5", 0},
        {"1e", 0},
        {"0x1F", 0},
        {"&H1F", 0},
        {"nan", 0},
        {"inf", 0},
        {"\"38\"", 0},
        {"#TRUE#", 0},
        {std::string("\0", 1), 0},
        {std::string("38\0", 3), 0},
        {std::string(254, ' ') + "38", 38}, // the longest item read
        // Outside int32 (after rounding) or over-long: reading stops here.
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"2147483647.5", std::nullopt},
        {"1e10", std::nullopt},
        {"1e400", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::string(255, ' ') + "38", std::nullopt},
        {"38" + std::string(255, ' '), std::nullopt},
        {std::string(300, '1'), std::nullopt},
        {std::string(1 << 20, 'x'), std::nullopt}, // a megabyte line
    };
    const MapperState defaults = DefaultState();
    for (const auto& c : cases) {
        const MapperState s = LoadText(file_, WithItem(kDistinctText, kPovUpKeyItem, c.text));
        const std::string shown = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
        EXPECT_EQ(s.RightClickButton, -3) << "items before are kept: " << shown;
        if (c.value) {
            EXPECT_EQ(s.PovUpKey, *c.value) << shown;
            EXPECT_EQ(s.PovDownKey, 40) << "reading goes on after " << shown;
        } else {
            EXPECT_EQ(s.PovUpKey, defaults.PovUpKey) << shown;
            EXPECT_EQ(s.PovDownKey, defaults.PovDownKey) << "reading stops at " << shown;
        }
    }
}

// A flag item in place of RangedMode; WalkRadius, two items on, shows whether reading went on.
TEST_F(ProfileFile, FlagItems) {
    const struct {
        std::string text;
        std::optional<bool> value;
    } cases[] = {
        {"#TRUE#", true},
        {"#FALSE#", false},
        {"", false},
        {"  #TRUE#\t ", true},
        {"#true#", std::nullopt},
        {"TRUE", std::nullopt},
        {"True", std::nullopt},
        {"#TRUE", std::nullopt},
        {"# TRUE#", std::nullopt},
        {"#TRUE#x", std::nullopt},
        {"1", std::nullopt},
        {"-1", std::nullopt},
        {"0", std::nullopt},
        {std::string("\0", 1), std::nullopt},
        {std::string("#TRUE#\0", 7), std::nullopt},
        {std::string(1 << 20, '#'), std::nullopt},
    };
    const MapperState defaults = DefaultState();
    for (const auto& c : cases) {
        const MapperState s = LoadText(file_, WithItem(kDistinctText, kRangedModeItem, c.text));
        const std::string shown = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
        EXPECT_EQ(s.MouseSpeed, 7) << "items before are kept: " << shown;
        if (c.value) {
            EXPECT_EQ(s.RangedMode, *c.value) << shown;
            EXPECT_EQ(s.WalkRadius, 131) << "reading goes on after " << shown;
        } else {
            EXPECT_EQ(s.RangedMode, defaults.RangedMode) << shown;
            EXPECT_EQ(s.WalkRadius, defaults.WalkRadius) << "reading stops at " << shown;
        }
    }
}

TEST_F(ProfileFile, NothingAfterTheLastItemIsRead) {
    const std::string tail = "12345,#TRUE#\r\n" + std::string(1 << 20, 'x');
    const MapperState s = LoadText(file_, kDistinctText + tail);
    EXPECT_TRUE(Profile(s) == Profile(DistinctState()));
}

// Whatever a file holds, the profile it loads survives a save and a load unchanged (a walk
// radius of 0 read from a short file comes back as 50, since the saved file is complete), and
// the saved file always loads completely.
TEST_F(ProfileFile, AnyLoadedProfileSurvivesASaveAndALoad) {
    constexpr std::string_view alphabet = "0123456789-+.eE,,,\r\n\r\n #TRUEFALS#\0xyz"sv;
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        // Start from a real file now and then so that the later fields get reached too.
        std::string text = round % 3 == 0 ? std::string() : kDistinctText.substr(0, random() % 600);
        for (std::size_t n = random() % 400; n > 0; --n) {
            text += alphabet[random() % alphabet.size()];
        }
        MapperState loaded = LoadText(file_, text);
        fs::path saved = folder_ / "saved.txt";
        ASSERT_TRUE(SaveSettings(saved, loaded));
        MapperState again = DefaultState();
        ASSERT_EQ(LoadSettings(saved, again), LoadResult::kComplete) << "file was: " << text;
        loaded.WalkRadius = loaded.WalkRadius == 0 ? 50 : loaded.WalkRadius;
        ASSERT_TRUE(Profile(again) == Profile(loaded)) << "file was: " << text;
    }
}

} // namespace
} // namespace quillom
