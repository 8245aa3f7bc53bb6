// SPDX-License-Identifier: GPL-3.0-or-later
// What an X server does with a key and a button an XTest client holds down when that client
// goes away, however it goes: nothing. They stay down for every other client (the game) until
// some client lets go of them, which is why the program's guard exists on Linux too. Only a
// server that resets, because its last client left (Xvfb or xvfb-run without -noreset), forgets
// them; a desktop's server always has other clients, so this one runs with -noreset and with
// the test's own connection open throughout.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "child_process.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

using std::chrono::steady_clock;

// The helper's key (the key 1 of the server's US map).
constexpr KeyCode kKey = 10;
// Only there so that an event that never comes fails the test instead of hanging it.
constexpr auto kEventLimit = std::chrono::seconds(60);

class XTestClientEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(xvfb_.Start("640x480x24", error)) << error;
        witness_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(witness_, nullptr);
        // The helper's window being made and destroyed.
        XSelectInput(witness_, DefaultRootWindow(witness_), SubstructureNotifyMask);
        XSync(witness_, False);
    }
    void TearDown() override {
        helper_.Stop(SIGKILL);
        if (witness_ != nullptr) {
            XCloseDisplay(witness_);
        }
        xvfb_.Stop();
    }

    // The next event of `type`; false when none comes in time.
    bool NextEvent(int type, XEvent& event) {
        const auto deadline = steady_clock::now() + kEventLimit;
        for (;;) {
            while (XPending(witness_) > 0) {
                XNextEvent(witness_, &event);
                if (event.type == type) {
                    return true;
                }
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{ConnectionNumber(witness_), POLLIN, 0};
            if (poll(&p, 1, int(left.count())) < 0 && errno != EINTR) {
                return false;
            }
        }
    }

    bool KeyDown() const {
        std::array<char, 32> keys{};
        XQueryKeymap(witness_, keys.data());
        return (keys[kKey / 8] & (1 << (kKey % 8))) != 0;
    }
    bool LeftButtonDown() const {
        Window root = None;
        Window child = None;
        int x = 0;
        int y = 0;
        int wx = 0;
        int wy = 0;
        unsigned mask = 0;
        XQueryPointer(witness_, DefaultRootWindow(witness_), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        return (mask & Button1Mask) != 0;
    }

    test::XvfbServer xvfb_;
    Display* witness_ = nullptr;
    test::ChildProcess helper_;
};

TEST_F(XTestClientEnd, WhatAGoneClientHeldStaysDownUntilAnotherClientLetsGo) {
    struct Case {
        const char* name;
        // The helper's argument; with "wait" the test kills it.
        const char* end;
        int status;
    };
    const Case cases[] = {
        {"killed outright (SIGKILL)", "wait", 128 + SIGKILL},
        {"crashed (abort)", "abort", 128 + SIGABRT},
        {"exited without closing its connection", "exit", 0},
        {"closed its connection without letting go", "close", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(
            helper_.Start({QUILLOM_XTEST_HOLDER, c.end}, {{"DISPLAY", xvfb_.Display()}}, error))
            << error;
        XEvent made;
        ASSERT_TRUE(NextEvent(CreateNotify, made)) << "the helper made no window";
        const Window window = made.xcreatewindow.window;
        ASSERT_TRUE(KeyDown() && LeftButtonDown()) << "the helper holds nothing";
        const bool killed = std::string(c.end) == "wait";
        EXPECT_EQ(killed ? helper_.Stop(SIGKILL) : helper_.Wait(), c.status) << helper_.Err();
        // The server destroys a client's windows when it closes the client down; everything
        // else of that close-down is done before it answers the witness's next question.
        XEvent gone;
        do {
            ASSERT_TRUE(NextEvent(DestroyNotify, gone)) << "the server kept the client";
        } while (gone.xdestroywindow.window != window);
        EXPECT_TRUE(KeyDown()) << "the server let go of the key";
        EXPECT_TRUE(LeftButtonDown()) << "the server let go of the button";

        // What the guard does: another client lets go of both.
        XTestFakeKeyEvent(witness_, kKey, False, CurrentTime);
        XTestFakeButtonEvent(witness_, Button1, False, CurrentTime);
        XSync(witness_, False);
        EXPECT_FALSE(KeyDown());
        EXPECT_FALSE(LeftButtonDown());
    }
}

} // namespace
} // namespace quillom
