// SPDX-License-Identifier: GPL-3.0-or-later
// The ends that come from outside the window, in-process: the desktop session's end closes the
// window as a close without question does, and the termination signals' handler asks for the
// close, ends the program at once on a second signal (never before the release), leaves a
// signal inherited as ignored alone and keeps errno.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/socket.h>

#include "app/program_end.h"
#include "app/seldom_readable.h"
#include "form_fixture.h"

namespace quillom {
namespace {

using test::FormTest;

class DesktopSessionEnd : public FormTest {};

// Log-off while a key is held and the game is being driven: nobody is asked anything, the key
// goes up before the profile is written, and the profile is written.
TEST_F(DesktopSessionEnd, ReleasesThenSavesWithoutAQuestion) {
    host.PlugPad(0, RestingPadReading());
    Start();
    ASSERT_TRUE(state.SimulationOn);
    host.PadReading(0).dwButtons = 0b1;
    form->FireTimer(MainForm::TimerId::kMainTick);
    ASSERT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyDown(49)});
    host.ClearLog();
    // A change the file does not have yet.
    state.FollowKey = 69;
    bool saved_before_release = true;
    host.SetSink(
        [&](const HostEvent&) { saved_before_release = std::filesystem::exists(ProfilePath()); });
    QSignalSpy unsaved(form.get(), &MainForm::EndedUnsaved);

    EndForDesktopSession(*form);

    EXPECT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyUp(49)});
    EXPECT_FALSE(saved_before_release);
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ReadProfile().rfind("69,0\r\n", 0), 0u);
    EXPECT_EQ(unsaved.count(), 0) << "a save that worked tells nothing";
    // The close the session's end may still send (Qt closes the windows when it quits) asks
    // nothing either.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(boxes.asked.empty());
}

// Nobody is at the window to see a box: a save that fails at the session's end asks nothing
// and is told by the window's EndedUnsaved, with the system's reason, for the program to say
// on standard error and in its exit status.
TEST_F(DesktopSessionEnd, ASaveThatFailsIsToldWithoutAQuestion) {
    Start();
    QSignalSpy unsaved(form.get(), &MainForm::EndedUnsaved);
    ASSERT_TRUE(std::filesystem::create_directory(ProfilePath()));

    EndForDesktopSession(*form);

    EXPECT_TRUE(form->Ended());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(unsaved.count(), 1);
    const std::string reason = std::make_error_code(std::errc::is_a_directory).message();
    EXPECT_EQ(unsaved.at(0).at(0).toString(),
              QString::fromUtf8("无法保存设置：") + QString::fromLocal8Bit(reason.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(ProfilePath()));
}

#if defined(__linux__)

std::atomic<int> g_ended_by{0};
std::atomic<int> g_end_calls{0};

void RecordEnd(int signal) {
    g_ended_by = signal;
    ++g_end_calls;
}

// The handler installed with an end that only records. raise() runs the handler on this thread
// before it returns.
class TerminationSignals : public ::testing::Test {
protected:
    void SetUp() override {
        g_ended_by = 0;
        g_end_calls = 0;
        fd_ = termination::Install(RecordEnd);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { termination::Uninstall(); }

    int fd_ = -1;
};

TEST_F(TerminationSignals, TheFirstSignalAsksForTheCloseOnly) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        termination::Uninstall();
        SetUp();
        EXPECT_FALSE(termination::TakeCloseRequests());
        raise(signal);
        EXPECT_TRUE(termination::TakeCloseRequests());
        EXPECT_FALSE(termination::TakeCloseRequests());
        EXPECT_EQ(g_end_calls, 0);
        // The orderly close lets go of what is held: still nothing ends the program.
        termination::OutputReleased();
        EXPECT_EQ(g_end_calls, 0);
    }
}

TEST_F(TerminationSignals, ASecondSignalBeforeTheReleaseEndsRightAfterIt) {
    raise(SIGINT);
    raise(SIGTERM);
    EXPECT_EQ(g_end_calls, 0);
    termination::OutputReleased();
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_ended_by, SIGTERM);
}

TEST_F(TerminationSignals, ASecondSignalAfterTheReleaseEndsAtOnce) {
    raise(SIGTERM);
    termination::OutputReleased();
    EXPECT_EQ(g_end_calls, 0);
    raise(SIGINT);
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_ended_by, SIGINT);
}

// The window closed by other means (its close box) is ending: a signal then ends it at once.
TEST_F(TerminationSignals, ASignalAfterAnyReleaseEndsAtOnce) {
    termination::OutputReleased();
    raise(SIGTERM);
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_ended_by, SIGTERM);
}

// A session's end sends SIGHUP right behind SIGTERM: the save must not be cut short.
TEST_F(TerminationSignals, SighupNeverEndsAtOnce) {
    raise(SIGTERM);
    raise(SIGHUP);
    termination::OutputReleased();
    raise(SIGHUP);
    EXPECT_EQ(g_end_calls, 0);
    // A SIGTERM after a SIGHUP is a second signal all the same.
    raise(SIGTERM);
    EXPECT_EQ(g_end_calls, 1);
}

TEST_F(TerminationSignals, TheHandlerKeepsErrno) {
    // The handler's write now fails (EPIPE), which would change errno.
    ASSERT_EQ(shutdown(fd_, SHUT_RD), 0);
    for (int signal : {SIGHUP, SIGTERM}) {
        errno = EDOM;
        raise(signal);
        EXPECT_EQ(errno, EDOM) << signal;
    }
}

TEST(TerminationSignalsInherited, AnIgnoredSignalStaysIgnoredTheOthersAreCaught) {
    for (int ignored : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(ignored);
        for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
            std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
        }
        ASSERT_GE(termination::Install(RecordEnd), 0);
        for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
            struct sigaction now {};
            sigaction(signal, nullptr, &now);
            if (signal == ignored) {
                EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
            } else {
                EXPECT_NE(now.sa_handler, SIG_IGN) << signal;
                EXPECT_NE(now.sa_handler, SIG_DFL) << signal;
            }
        }
        raise(ignored);
        EXPECT_FALSE(termination::TakeCloseRequests());
        termination::Uninstall();
        struct sigaction after {};
        sigaction(ignored == SIGHUP ? SIGINT : SIGHUP, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
        std::signal(ignored, SIG_DFL);
    }
}

class SignalledClose : public FormTest {
protected:
    ~SignalledClose() override { termination::Uninstall(); }
};

// The window side: a signal closes the window without a question, the key held goes up, the
// profile is saved, and the window's end marks the release (a later signal ends at once).
TEST_F(SignalledClose, ASignalClosesTheWindowWithoutAQuestion) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwButtons = 0b1;
    form->FireTimer(MainForm::TimerId::kMainTick);
    host.ClearLog();
    SeldomReadable watches;
    CloseOnTerminationSignals(*qobject_cast<QApplication*>(QCoreApplication::instance()), *form,
                              watches);
    raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Ended(); }, 30000));
    EXPECT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyUp(49)});
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
    EXPECT_FALSE(form->isVisible());
    // Installed with the real end, which would end this test; only SIGHUP is safe to send now,
    // and it must not end anything.
    raise(SIGHUP);
    EXPECT_TRUE(form->Ended());
}

#endif

} // namespace
} // namespace quillom
