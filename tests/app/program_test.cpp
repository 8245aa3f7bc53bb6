// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's command line as a player meets it: exit statuses and output, the pad list
// with no display at all, and the message when there is no X display to run on.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace quillom {
namespace {

// No display of any kind: what the program answers then needs none.
const test::EnvChanges kNoDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};

test::Finished Quillom(std::vector<std::string> args, const test::EnvChanges& env = kNoDisplay) {
    args.insert(args.begin(), QUILLOM_PROGRAM);
    return test::RunToEnd(args, env);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Program, HelpAndVersionPrintAndSucceed) {
    const test::Finished help = Quillom({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: quillom", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--list-pads"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const test::Finished version = Quillom({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string("quillom ") + QUILLOM_VERSION + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(Program, AnUnknownOptionIsNamedThenTheUsageExitTwo) {
    const test::Finished wrong = Quillom({"--pad-layout=raw", "--frobnicate"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    const std::vector<std::string> lines = Lines(wrong.err);
    ASSERT_GE(lines.size(), 2u) << wrong.err;
    EXPECT_EQ(lines[0], "quillom: unknown option '--frobnicate'");
    EXPECT_EQ(lines[1], "Usage: quillom [OPTION]...");
}

TEST(Program, ListsPadsWithoutAnyDisplay) {
    const std::regex pad_line(
        R"(^(\d): (no pad|.* \((standard|raw) layout, \d+ axes, \d+ buttons, \d+ hats\))$)");
    for (const char* layout : {"--pad-layout=standard", "--pad-layout=raw"}) {
        const test::Finished listed = Quillom({"--list-pads", layout});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.err, "");
        const std::vector<std::string> lines = Lines(listed.out);
        ASSERT_EQ(lines.size(), 4u) << listed.out;
        for (size_t id = 0; id < lines.size(); ++id) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[id], m, pad_line)) << lines[id];
            EXPECT_EQ(m[1].str(), std::to_string(id));
            if (std::string(layout) == "--pad-layout=raw" && m[3].matched) {
                EXPECT_EQ(m[3].str(), "raw") << lines[id];
            }
        }
    }
}

TEST(Program, WithoutAnXDisplayItSaysWhatItNeeds) {
    const test::Finished run = Quillom({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Quillom needs an X server, or Xwayland in a Wayland session, and DISPLAY is not "
              "set.\n");
}

} // namespace
} // namespace quillom
