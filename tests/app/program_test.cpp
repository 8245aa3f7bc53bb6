// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's command line as a player meets it: exit statuses and output, the pad list
// with no display at all, and the message when there is no X display to run on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"

namespace quillom {
namespace {

// No display of any kind: what the program answers then needs none.
const test::EnvChanges kNoDisplay = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};

// A runtime folder of the test's own (mkdtemp makes it private), with the fallback places in
// it, so that a program started here never finds another program of this user running.
class PrivateRuntime {
public:
    PrivateRuntime() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillom-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~PrivateRuntime() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;

    test::EnvChanges NoDisplay() const {
        test::EnvChanges env = test::PrivateFallbackPlaces(path_.string());
        env.merge(test::EnvChanges(kNoDisplay));
        env["XDG_RUNTIME_DIR"] = path_.string();
        return env;
    }

private:
    std::filesystem::path path_;
};

test::Finished Quillom(std::vector<std::string> args, const test::EnvChanges& env = kNoDisplay) {
    args.insert(args.begin(), QUILLOM_PROGRAM);
    return test::RunToEnd(args, env);
}

using test::Lines;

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
    // A count of one in the singular, any other in the plural.
    const std::string many = R"((?:[02-9]|\d\d+) )";
    const std::regex pad_line(std::string(R"(^(\d): (no pad|.* \((standard|raw) layout, )") +
                              "(1 axis|" + many + "axes), (1 button|" + many + "buttons), (1 hat|" +
                              many + R"(hats)\))$)");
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
    const PrivateRuntime runtime;
    const test::Finished run = Quillom({}, runtime.NoDisplay());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Quillom needs an X server, or Xwayland in a Wayland session, and DISPLAY is not "
              "set.\n");
}

// A profile that cannot be used stops the start at once, before anything needs a display, with
// the reason and status 2; what stands at its place stays as it was.
TEST(Program, AProfileThatCannotBeUsedStopsTheStart) {
    namespace fs = std::filesystem;
    const PrivateRuntime runtime;
    const fs::path base =
        fs::temp_directory_path() / ("quillom-profile-kinds-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string b = base.string();
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0644), 0);
    fs::create_symlink("loop.txt", base / "loop.txt");
    std::ofstream(base / "file.txt") << "87,0\r\n";
    std::ofstream(base / "mode000.txt") << "87,0\r\n";
    ASSERT_EQ(::chmod((base / "mode000.txt").c_str(), 0), 0);
    const bool rights_bind = ::access((base / "mode000.txt").c_str(), R_OK) != 0;
    std::string deep = b;
    while (deep.size() < 5000) {
        deep += "/folder";
    }
    const std::string missing = "/nonexistent-quillom-folder/warrior.txt";
    const std::string folder = fs::temp_directory_path().string();

    const struct {
        std::string profile;
        std::string reason;
    } cases[] = {
        {missing, "there is no folder '/nonexistent-quillom-folder'"},
        {folder, "it is a folder"},
        {b + "/fifo", "it is a named pipe, not a file"},
        {"/dev/null", "it is a device, not a file"},
        {b + "/loop.txt", "Too many levels of symbolic links"},
        {deep + "/warrior.txt", "the path is longer than the system allows"},
        {b + "/file.txt/warrior.txt", "'" + b + "/file.txt' is not a folder"},
        {b + "/mode000.txt", "Permission denied"},
    };
    for (const auto& c : cases) {
        if (c.reason == "Permission denied" && !rights_bind) {
            continue; // root reads it all the same
        }
        SCOPED_TRACE(c.profile.substr(0, 100));
        const test::Finished run = Quillom({"--profile=" + c.profile}, runtime.NoDisplay());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "quillom: cannot use the profile '" + c.profile + "': " + c.reason + "\n");
    }
    EXPECT_EQ(fs::symlink_status(base / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status("/dev/null").type(), fs::file_type::character);
    fs::remove_all(base);
}

// A path with control characters in it reaches the terminal escaped: the terminal shows the
// name, and obeys none of it.
TEST(Program, ControlCharactersInAPathAreEscaped) {
    const PrivateRuntime runtime;
    const std::string missing = "/nonexistent-quillom\x1b[2J\nfolder/warrior.txt";
    const test::Finished gone = Quillom({"--profile", missing}, runtime.NoDisplay());
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err.find('\x1b'), std::string::npos) << gone.err;
    EXPECT_NE(gone.err.find("/nonexistent-quillom\\x1b[2J\\x0afolder/warrior.txt"),
              std::string::npos)
        << gone.err;
    // One line.
    EXPECT_EQ(gone.err.find('\n'), gone.err.size() - 1) << gone.err;
}

// --diagnose with no display at all: the versions, no session, the four pad ids, and the
// profile named on the command line as it reads (missing, in part, or not at all).
TEST(Program, DiagnoseNeedsNoDisplay) {
    namespace fs = std::filesystem;
    const PrivateRuntime runtime;
    const test::EnvChanges env = runtime.NoDisplay();
    const std::string folder = *env.at("XDG_RUNTIME_DIR");
    std::ofstream(folder + "/part.txt") << "87,0\r\n";
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    const struct {
        const char* file;
        const char* reads;
    } kCases[] = {
        {"missing.txt", "no file yet (the default profile; the first save makes it)"},
        {"part.txt", "not whole (an item that cannot be read, or the file ends early): the rest "
                     "keeps the defaults, and the first save keeps a copy of the file"},
        {"fifo", "not at all: quillom: cannot use the profile '"},
    };
    for (const auto& c : kCases) {
        const std::string file = folder + "/" + c.file;
        const test::Finished run = Quillom({"--diagnose", "--profile=" + file}, env);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_GE(lines.size(), 14u) << run.out;
        EXPECT_EQ(lines[0], std::string("quillom ") + QUILLOM_VERSION);
        EXPECT_TRUE(
            std::regex_match(lines[1], std::regex(R"(Qt 6\.\d+\.\d+ \(built with 6\.\d+\.\d+\))")))
            << lines[1];
        EXPECT_TRUE(
            std::regex_match(lines[2], std::regex(R"(SDL 2\.\d+\.\d+ \(built with 2\.\d+\.\d+\))")))
            << lines[2];
        EXPECT_EQ(lines[3], "session: none (DISPLAY is not set)");
        EXPECT_EQ(lines[4].rfind("pad 0: ", 0), 0u) << lines[4];
        EXPECT_NE(run.out.find("\nprofile: " + file + " (--profile)\nprofile reads: " + c.reads),
                  std::string::npos)
            << run.out;
        EXPECT_NE(
            run.out.find("\nruntime folder: " + folder + " (usable, the first a start tries)\n"),
            std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("\nsingle instance: no Quillom is running\n"), std::string::npos)
            << run.out;
    }
    // It took nothing: no lock, no socket, no profile.
    EXPECT_FALSE(fs::exists(folder + "/quillom.lock"));
    EXPECT_FALSE(fs::exists(folder + "/missing.txt"));
}

} // namespace
} // namespace quillom
