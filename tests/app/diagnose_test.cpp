// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics' parts that need no machine of their own: what wakes the program at rest for
// each node the host may wait on, the single-instance lock's places as a start judges them, and the
// running program's copy made by the program started again beside it.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/diagnose.h"
#include "app/single_instance.h"
#include "event_waits.h"

namespace quillom {
namespace {

TEST(RestWake, EachKindOfNodeSaysWhatWakesTheProgram) {
    const struct {
        const char* node;
        const char* beside; // the evdev node beside a hidraw one
        const char* waited; // the node the host opens to wait on
        const char* text;
    } kCases[] = {
        {"", "", "", "no device node: the pad is polled every 5 ms"},
        {"/dev/input/event7", "", "/dev/input/event7",
         "sleeps on /dev/input/event7: only changes the kernel passes on wake it"},
        {"/dev/input/event7", "", "",
         "its node /dev/input/event7 cannot be opened by this user: the pad is polled every 5 ms"},
        {"/dev/hidraw3", "/dev/input/event9", "/dev/input/event9",
         "sleeps on /dev/input/event9, the evdev node of the same device: only changes the "
         "kernel's driver passes on wake it"},
        // The host falls back to the hidraw node, which wakes it on every report.
        {"/dev/hidraw3", "/dev/input/event9", "/dev/hidraw3",
         "sleeps on /dev/hidraw3 (hidraw, the evdev node of the same device, /dev/input/event9, "
         "cannot be opened by this user): every report wakes it, for one read of the pad"},
        {"/dev/hidraw3", "/dev/input/event9", "",
         "its nodes /dev/input/event9 and /dev/hidraw3 cannot be opened by this user: the pad is "
         "polled every 5 ms"},
        {"/dev/hidraw3", "", "/dev/hidraw3",
         "sleeps on /dev/hidraw3 (hidraw, no kernel driver beside it): every report wakes it, "
         "for one read of the pad"},
        {"/dev/input/ev\x1b[2J", "", "/dev/input/ev\x1b[2J",
         "sleeps on /dev/input/ev\\x1b[2J: only changes the kernel passes on wake it"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(RestWakeOnLinux(c.node, c.beside, c.waited), c.text) << c.node << " " << c.waited;
    }
}

// Each place for the lock as --diagnose describes it, and what a start then does there: the
// place it calls the first a start tries is where a start takes the lock, and one it says is not
// used a start passes over. In the notes, {F} stands for the place, {P} for the folder above it
// and {G} for the one above that.
TEST(InstancePlaceLines, EachPlaceIsJudgedAsAStartJudgesIt) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "quillom-places-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // Far too long for a socket's address once quillom.socket is added.
    const std::string long_name(100, 'l');
    const auto folder = [](const fs::path& path, mode_t mode) {
        fs::create_directories(path);
        chmod(path.c_str(), mode);
        return path;
    };
    const std::string tries = ", the first a start tries";
    const std::string too_long = "{F}/quillom.socket: the path is too long for a socket";
    const std::string made = "not there yet: a start makes it, for this user alone";
    const std::string narrowed =
        "{F} is open to other users; a start first narrows it to this user";
    struct Case {
        std::string name;
        bool ours;
        std::function<fs::path(const fs::path& at)> make; // the place, under `at`
        std::string note;
    };
    std::vector<Case> cases = {
        {"the session's folder, private", false, [&](auto& at) { return folder(at / "run", 0700); },
         "usable" + tries},
        {"the session's folder, private but too long", false,
         [&](auto& at) { return folder(at / long_name, 0700); }, "not used: " + too_long},
        {"the session's folder, open", false, [&](auto& at) { return folder(at / "run", 0755); },
         "not used: {F} is open to other users"},
        {"ours, missing", true, [](auto& at) { return at / "quillom-1"; }, made + tries},
        {"ours, missing with its parent", true, [](auto& at) { return at / "cache" / "quillom"; },
         made + tries},
        {"ours, missing, its parent and the one above too", true,
         [](auto& at) { return at / "home" / "cache" / "quillom"; },
         made + "; even so it is not used: {F} cannot be made: {G}: No such file or directory"},
        {"ours, missing, too long", true,
         [&](auto& at) { return folder(at / long_name, 0700) / "quillom-1"; },
         made + "; even so it is not used: " + too_long},
        {"ours, missing, in a folder others may write to", true,
         [&](auto& at) { return folder(at / "shared", 0777) / "quillom-1"; },
         made + "; even so it is not used: {P} lets other users replace {F}"},
        {"ours, open", true, [&](auto& at) { return folder(at / "quillom-1", 0755); },
         narrowed + tries},
        {"ours, open, too long", true,
         [&](auto& at) { return folder(at / long_name / "quillom-1", 0755); },
         narrowed + "; even so it is not used: " + too_long},
        {"ours, a link of the user's", true,
         [](auto& at) {
             fs::create_directory_symlink(at / "nowhere", at / "quillom-1");
             return at / "quillom-1";
         },
         "{F} is a link: a start puts a folder for this user alone in its place" + tries},
        {"ours, a file", true,
         [](auto& at) {
             std::ofstream(at / "quillom-1") << "squat";
             return at / "quillom-1";
         },
         "not used: {F} is not a folder"},
    };
    if (geteuid() == 0) {
        cases.push_back({"ours, another user's", true,
                         [&](auto& at) {
                             const fs::path taken = folder(at / "quillom-1", 0700);
                             EXPECT_EQ(chown(taken.c_str(), 65534, 65534), 0);
                             return taken;
                         },
                         "not used: {F} belongs to another user"});
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path at = root / std::to_string(i);
        fs::create_directory(at);
        chmod(at.c_str(), 0700);
        const InstancePlace place{c.make(at).string(), c.ours};
        const fs::path above = fs::path(place.folder).parent_path();
        std::string note = c.note;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{F}", place.folder},
                                         {"{P}", above.string()},
                                         {"{G}", above.parent_path().string()}}) {
            for (size_t p = note.find(mark); p != std::string::npos; p = note.find(mark, p)) {
                note.replace(p, mark.size(), path);
                p += path.size();
            }
        }
        const bool usable = note.ends_with(tries);
        std::ostringstream out;
        PrintInstance({place}, out);
        EXPECT_EQ(out.str(), "runtime folder: " + place.folder + " (" + note + ")\n" +
                                 (usable ? "single instance: no Quillom is running\n"
                                         : "single instance: no folder can hold the lock: a "
                                           "start runs without it\n"));
        const InstanceClaim claim = ClaimInstance({place}, std::chrono::milliseconds(0));
        EXPECT_EQ(claim.outcome,
                  usable ? InstanceClaim::Outcome::kFirst : InstanceClaim::Outcome::kNoPlace)
            << claim.text;
        EXPECT_EQ(fs::is_socket(fs::path(place.folder) / "quillom.socket"), usable);
    }
    // Of several, the first usable is the one a start tries, and a lock held there is seen.
    const fs::path at = root / "several";
    const InstancePlace long_one{folder(at / long_name, 0700).string(), false};
    const InstancePlace own{(at / "quillom-1").string(), true};
    const InstancePlace cache{folder(at / "cache" / "quillom", 0700).string(), true};
    const InstanceClaim held = ClaimInstance({long_one, own, cache}, std::chrono::milliseconds(0));
    ASSERT_EQ(held.outcome, InstanceClaim::Outcome::kFirst) << held.text;
    std::ostringstream out;
    PrintInstance({long_one, own, cache}, out);
    EXPECT_EQ(out.str(), "runtime folder: " + long_one.folder + " (not used: " + long_one.folder +
                             "/quillom.socket: the path is too long for a socket)\n"
                             "runtime folder: " +
                             own.folder + " (usable" + tries +
                             ")\n"
                             "runtime folder: " +
                             cache.folder +
                             " (usable)\n"
                             "single instance: a Quillom is running (it holds the lock in " +
                             own.folder + ")\n");
    fs::remove_all(root);
}

// The help window's copy: what the program prints with --diagnose and the arguments given, or
// why it could not be run.
TEST(DiagnoseBeside, GivesWhatTheProgramPrints) {
    std::vector<std::string> texts;
    DiagnoseBeside(QUILLOM_PROGRAM, {"--pad-layout=raw", "--profile=/nonexistent/folder/p.txt"},
                   [&texts](const std::string& text) { texts.push_back(text); });
    DiagnoseBeside("/nonexistent/quillom", {},
                   [&texts](const std::string& text) { texts.push_back(text); });
    ASSERT_TRUE(test::WaitUntil([&] { return texts.size() == 2; }, test::kWindowWaitMs));
    const std::string& ours = texts[0].rfind("quillom: cannot run", 0) == 0 ? texts[1] : texts[0];
    const std::string& failed = &ours == &texts[0] ? texts[1] : texts[0];
    EXPECT_EQ(ours.rfind(std::string("quillom ") + QUILLOM_VERSION + "\n", 0), 0u) << ours;
    EXPECT_NE(ours.find("\nprofile: /nonexistent/folder/p.txt (--profile)\nprofile reads: not at "
                        "all: "),
              std::string::npos)
        << ours;
    EXPECT_EQ(failed.rfind("quillom: cannot run '/nonexistent/quillom --diagnose': ", 0), 0u)
        << failed;
}

#if defined(__linux__)
// A look that hangs (a pad or a display that never answers) is stopped at the limit, and says so
// with what it printed until then.
TEST(DiagnoseBeside, OneThatDoesNotEndIsStoppedAtTheLimit) {
    const std::string hangs = testing::TempDir() + "quillom-diagnose-hangs";
    {
        std::ofstream script(hangs);
        script << "#!/bin/sh\necho 'quillom looking'\nexec sleep 600\n";
    }
    std::filesystem::permissions(hangs, std::filesystem::perms::owner_all);
    std::vector<std::string> texts;
    DiagnoseBeside(
        hangs, {}, [&texts](const std::string& text) { texts.push_back(text); },
        std::chrono::milliseconds(0));
    ASSERT_TRUE(test::WaitUntil([&] { return !texts.empty(); }, test::kWindowWaitMs));
    EXPECT_EQ(texts[0].rfind("quillom: '" + hangs +
                                 " --diagnose' had not ended after 0 s and was "
                                 "stopped; what it printed until then follows\n",
                             0),
              0u)
        << texts[0];
    // Only the one answer, though the stopped program ends after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(texts.size(), 1u);
    std::filesystem::remove(hangs);
}
#endif

} // namespace
} // namespace quillom
