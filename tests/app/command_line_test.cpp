// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's parser, texts and exit statuses, without starting the program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace quillom {
namespace {

// Feeds argument lists to the parser and compares the resulting CommandLine with tables of
// expected values, then checks the texts and statuses the program would give without a window.
// Parse supplies the program name, so the tables hold just the user's arguments; Finish builds on
// Parse and captures both output streams, the status and the number of pad listings. The table
// loops use EXPECT checks, so one wrong row does not hide the rows after it, and a label in the
// failure message tells which row it was.
CommandLine Parse(std::vector<const char*> args) {
    // The parser gets a program name in front, as main would: {"--help"} arrives as a count of 2.
    // Nothing null follows the last argument, so the count is what marks the end. The vector is a
    // copy, so the caller's table stays as it was.
    args.insert(args.begin(), "quillom");
    return ParseCommandLine(int(args.size()), args.data());
}

TEST(CommandLine, TakesAProfileFile) {
    struct Case {
        std::vector<const char*> args;
        std::string profile;
        std::string error;
    };
    // A missing value gives one message in all its forms: no next argument, nothing after "=", or
    // an empty next argument. A repeated option is an error that still leaves the first value,
    // "a", in place. "--profilex" shows that the option's name as a mere prefix is not enough.
    const Case cases[] = {
        {{}, "", ""},
        {{"--profile", "warrior.txt"}, "warrior.txt", ""},
        {{"--profile=/home/p/builds/mage.txt"}, "/home/p/builds/mage.txt", ""},
        // A file whose name starts with a dash is still the option's value.
        {{"--profile", "--odd name.txt", "--pad-layout=raw"}, "--odd name.txt", ""},
        {{"--profile"}, "", "quillom: --profile needs a file name"},
        {{"--profile="}, "", "quillom: --profile needs a file name"},
        {{"--profile", ""}, "", "quillom: --profile needs a file name"},
        {{"--profile=a", "--profile=b"}, "a", "quillom: --profile given more than once"},
        {{"--profilex"}, "", "quillom: unknown option '--profilex'"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.args);
        // The first argument labels the row; an empty list has no element 0 to read.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(parsed.profile, c.profile) << shown;
        EXPECT_EQ(parsed.error, c.error) << shown;
        // The expected action follows from the error column: no message means Run, a message means
        // Fail.
        EXPECT_EQ(parsed.action,
                  c.error.empty() ? CommandLine::Action::Run : CommandLine::Action::Fail)
            << shown;
    }
}

TEST(CommandLine, ParsesActionsLayoutsAndMistakes) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        Action action;
        // Expected separately from the action, because a layout can accompany another action:
        // "--list-pads --pad-layout=raw" must keep both.
        bool raw;
        std::string error;
    };
    // Of two valid layouts the last one wins. Help overrides a mistake elsewhere in the line, but
    // version does not: "--help=me --version" fails. Where a layout's value is missing, the
    // message quotes an empty one.
    const Case cases[] = {
        {{}, Action::Run, false, ""},
        {{"--pad-layout=raw"}, Action::Run, true, ""},
        {{"--pad-layout=standard"}, Action::Run, false, ""},
        {{"--pad-layout", "raw"}, Action::Run, true, ""},
        {{"--pad-layout=raw", "--pad-layout=standard"}, Action::Run, false, ""},
        {{"--help"}, Action::Help, false, ""},
        {{"-h"}, Action::Help, false, ""},
        // Help answers even a line with a mistake in it.
        {{"--bogus", "--help"}, Action::Help, false, ""},
        {{"--version"}, Action::Version, false, ""},
        {{"--version", "--list-pads"}, Action::Version, false, ""},
        {{"--list-pads"}, Action::ListPads, false, ""},
        {{"--list-pads", "--pad-layout=raw"}, Action::ListPads, true, ""},
        // Qt's own options are left to Qt, with their values.
        {{"-platform", "xcb", "--style", "fusion", "-style=fusion", "-reverse"},
         Action::Run,
         false,
         ""},
        {{"--bogus"}, Action::Fail, false, "quillom: unknown option '--bogus'"},
        {{"--list-pads", "-x"}, Action::Fail, false, "quillom: unknown option '-x'"},
        {{"--pad-layoutraw"}, Action::Fail, false, "quillom: unknown option '--pad-layoutraw'"},
        {{"--help=me", "--version"}, Action::Fail, false, "quillom: unknown option '--help=me'"},
        {{"-reverse=1"}, Action::Fail, false, "quillom: unknown option '-reverse=1'"},
        {{"-"}, Action::Fail, false, "quillom: unknown option '-'"},
        {{"profile.txt"}, Action::Fail, false, "quillom: unexpected argument 'profile.txt'"},
        {{"--pad-layout=diagonal"},
         Action::Fail,
         false,
         "quillom: --pad-layout takes raw or standard, not 'diagonal'"},
        {{"--pad-layout"},
         Action::Fail,
         false,
         "quillom: --pad-layout takes raw or standard, not ''"},
        {{"-platform"}, Action::Fail, false, "quillom: option '-platform' needs a value"},
        // The first mistake is the one named.
        {{"--one", "--two"}, Action::Fail, false, "quillom: unknown option '--one'"},
    };
    for (const Case& c : cases) {
        // The whole line is the label, since several rows begin with the same argument.
        std::string shown;
        for (const char* a : c.args) {
            shown += std::string(a) + " ";
        }
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, c.action) << shown;
        EXPECT_EQ(parsed.raw_pad_layout, c.raw) << shown;
        EXPECT_EQ(parsed.error, c.error) << shown;
    }
}

TEST(CommandLine, LangChoosesTheWindowsLanguage) {
    struct Case {
        std::vector<const char*> args;
        std::string language;
        std::string error;
    };
    // A repeated --lang is allowed and the last one wins, unlike --profile, where a second one is
    // an error. Values are matched exactly, so "EN" and "zh_CN" are refused, and a refused value
    // leaves the language empty.
    const Case cases[] = {
        {{}, "", ""},
        {{"--lang=en"}, "en", ""},
        {{"--lang", "zh"}, "zh", ""},
        {{"--lang=zh", "--lang=en"}, "en", ""},
        {{"--lang=EN"}, "", "quillom: --lang takes zh or en, not 'EN'"},
        {{"--lang=zh_CN"}, "", "quillom: --lang takes zh or en, not 'zh_CN'"},
        {{"--lang"}, "", "quillom: --lang takes zh or en, not ''"},
        {{"--language=en"}, "", "quillom: unknown option '--language=en'"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(parsed.language, c.language) << shown;
        EXPECT_EQ(parsed.error, c.error) << shown;
        EXPECT_EQ(parsed.action,
                  c.error.empty() ? CommandLine::Action::Run : CommandLine::Action::Fail)
            << shown;
    }
}

TEST(CommandLine, PadLines) {
    // The first flag says that a pad is there, the second picks "standard" or "raw", and the
    // numbers are axes, buttons and hats. The three pads cover the plural forms: 1 takes the
    // singular, while 0 takes the plural, as in "0 hats".
    PadListing xbox{true, "Xbox 360 Controller", true, 6, 11, 1};
    PadListing stick{true, "Thrustmaster T.16000M", false, 4, 16, 0};
    PadListing pedal{true, "Pedal", false, 1, 1, 1};
    EXPECT_EQ(PadLine(0, xbox),
              "0: Xbox 360 Controller (standard layout, 6 axes, 11 buttons, 1 hat)");
    EXPECT_EQ(PadLine(2, stick),
              "2: Thrustmaster T.16000M (raw layout, 4 axes, 16 buttons, 0 hats)");
    EXPECT_EQ(PadLine(1, pedal), "1: Pedal (raw layout, 1 axis, 1 button, 1 hat)");
    // A default PadListing stands for an empty slot, so its other fields do not show up in the
    // line.
    EXPECT_EQ(PadLine(3, PadListing{}), "3: no pad");
}

struct Finished {
    int status;
    std::string out;
    std::string err;
    // How often the pads were asked for, so that a test can tell an unused listing from an empty
    // one.
    int listings;
};

// Parses the arguments and runs the answer against string streams and a made-up pad list, so no
// real pad or terminal takes part.
Finished Finish(std::vector<const char*> args) {
    const CommandLine command = Parse(std::move(args));
    std::ostringstream out;
    std::ostringstream err;
    int listings = 0;
    const int status = FinishWithoutWindow(command, out, err, [&listings] {
        ++listings;
        // Value-initialised, so the slots other than 1 are empty. Filling slot 1 and not slot 0
        // shows that empty slots are printed and the numbers stay those of the slots.
        PadList pads{};
        pads[1] = {true, "PS4 Controller", true, 6, 16, 0};
        return pads;
    });
    return {status, out.str(), err.str(), listings};
}

TEST(CommandLine, AnswersWithoutAWindow) {
    const Finished help = Finish({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, UsageText());
    EXPECT_EQ(help.err, "");
    // The usage names every option.
    for (const char* option : {"--pad-layout=standard", "--pad-layout=raw", "--profile=FILE",
                               "--list-pads", "--help", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    const Finished version = Finish({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quillom ") + QUILLOM_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    const Finished pads = Finish({"--list-pads"});
    EXPECT_EQ(pads.status, 0);
    EXPECT_EQ(pads.out, "0: no pad\n"
                        "1: PS4 Controller (standard layout, 6 axes, 16 buttons, 0 hats)\n"
                        "2: no pad\n"
                        "3: no pad\n");
    EXPECT_EQ(pads.listings, 1);

    // The mistake comes after a valid action and still wins: status 2, nothing on the normal
    // output, the message and usage on the error stream, and the pads never listed.
    const Finished wrong = Finish({"--list-pads", "--bogus"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "quillom: unknown option '--bogus'\n" + UsageText());
    EXPECT_EQ(wrong.listings, 0);

    // A wrong option that is a terminal's escape sequence is shown, not obeyed.
    const Finished escape = Finish({"--\x1b]0;owned\x07"});
    // The doubled backslashes make the expected text hold the four visible characters \x1b and
    // \x07 in place of the two control bytes.
    EXPECT_EQ(escape.err, "quillom: unknown option '--\\x1b]0;owned\\x07'\n" + UsageText());
}

// What reaches a terminal: every control character and every byte that is not UTF-8 escaped,
// every script kept as it is.
TEST(CommandLine, PrintableEscapesControlsAndKeepsText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"/home/a/TheSets.txt", "/home/a/TheSets.txt"},
        {"C:\\游戏\\Диабло\\TheSets.txt", "C:\\游戏\\Диабло\\TheSets.txt"},
        {"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        // C1 controls as UTF-8 (CSI, NEL), and the last code point before them and after.
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\u009b31m\\u0085"},
        {"\x7e\xc2\xa0", "\x7e\xc2\xa0"},
        // Not UTF-8: a lone CSI byte (a control in Latin-1 terminals), a cut sequence, an
        // overlong slash, a surrogate, and a code point past U+10FFFF.
        {"\x9b"
         "1m",
         "\\x9b1m"},
        {"ab\xe6\xb8", "ab\\xe6\\xb8"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xf0\x9f\x8e\xae", "\xf0\x9f\x8e\xae"},
    };
    for (const Case& c : cases) {
        // The escaped form is the label, which keeps the raw control bytes out of that part of a
        // failure message.
        EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
    }
}

TEST(CommandLine, PadNamesArePrintable) {
    // The name comes from the device, so PadLine has to escape it like any other outside text.
    const PadListing pad{true, "Evil\x1b[8mPad", false, 2, 4, 0};
    EXPECT_EQ(PadLine(0, pad), "0: Evil\\x1b[8mPad (raw layout, 2 axes, 4 buttons, 0 hats)");
}

} // namespace
} // namespace quillom
