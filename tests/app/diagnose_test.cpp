// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostics' parts that need no machine of their own: what wakes the program at rest for
// each kind of pad node, and the running program's copy made by the program started again
// beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diagnose.h"
#include "event_waits.h"

namespace quillom {
namespace {

TEST(RestWake, EachKindOfNodeSaysWhatWakesTheProgram) {
    const struct {
        const char* node;
        const char* beside;
        bool readable;
        const char* text;
    } kCases[] = {
        {"", "", false, "no device node: the pad is polled every 5 ms"},
        {"/dev/input/event7", "", true,
         "sleeps on /dev/input/event7: only changes the kernel passes on wake it"},
        {"/dev/input/event7", "", false,
         "its node /dev/input/event7 cannot be opened by this user: the pad is polled every 5 ms"},
        {"/dev/hidraw3", "/dev/input/event9", true,
         "sleeps on /dev/input/event9, the evdev node of the same device: only changes the "
         "kernel's driver passes on wake it"},
        {"/dev/hidraw3", "/dev/input/event9", false,
         "its node /dev/input/event9 cannot be opened by this user: the pad is polled every 5 ms"},
        {"/dev/hidraw3", "", true,
         "sleeps on /dev/hidraw3 (hidraw, no kernel driver beside it): every report wakes it, "
         "for one read of the pad"},
        {"/dev/input/ev\x1b[2J", "", true,
         "sleeps on /dev/input/ev\\x1b[2J: only changes the kernel passes on wake it"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(RestWakeOnLinux(c.node, c.beside, c.readable), c.text) << c.node;
    }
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

} // namespace
} // namespace quillom
