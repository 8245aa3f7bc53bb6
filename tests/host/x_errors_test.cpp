// SPDX-License-Identifier: GPL-3.0-or-later
// The host's X error handlers against real X servers: protocol errors on the host's connections
// ignored and others passed on, and a lost server the end of the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "host/linux/linux_host.h"
#include "host/linux/x_errors.h"
#include "linux_host_fixture.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

// --- protocol errors --------------------------------------------------------------------------

int g_counted = 0;
int CountError(Display* /*display*/, XErrorEvent* /*event*/) {
    ++g_counted;
    return 0;
}
int OtherHandler(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

// Asks for a property of a window that is not there: a BadWindow error on `display`, counted
// once the call's answer is in.
void CauseBadWindow(Display* display) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, 0x1FFFFFFF, XA_WM_NAME, 0, 1, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    if (data != nullptr) {
        XFree(data);
    }
    XSync(display, False);
}

// Errors on the host's connections never reach the handler the process had; errors on its other
// connections still do, and once the host has let go of all its connections that handler is
// the process's again, unless someone installed another over the host's meanwhile.
TEST(XErrors, TheHostsConnectionsAloneAreIgnored) {
    Display* first = XOpenDisplay(nullptr);
    Display* second = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(other, nullptr);
    const XErrorHandler before = XSetErrorHandler(CountError);
    g_counted = 0;

    WatchErrors(first);
    WatchErrors(second);
    CauseBadWindow(first);
    CauseBadWindow(second);
    EXPECT_EQ(g_counted, 0);
    CauseBadWindow(other);
    EXPECT_EQ(g_counted, 1);

    UnwatchErrors(first);
    CauseBadWindow(first);
    CauseBadWindow(second);
    EXPECT_EQ(g_counted, 2) << "the connection still watched";
    UnwatchErrors(second);
    EXPECT_EQ(XSetErrorHandler(CountError), CountError) << "not handed back";

    WatchErrors(first);
    XSetErrorHandler(OtherHandler);
    UnwatchErrors(first);
    EXPECT_EQ(XSetErrorHandler(before), OtherHandler) << "the later handler taken away";

    for (Display* display : {first, second, other}) {
        XCloseDisplay(display);
    }
}

// --- a lost server ----------------------------------------------------------------------------

void SayLastWords() {
    std::fputs("last words\n", stderr);
}

// The X server gone under a connection of the process: the program's last words run, then the
// process ends with status 1, never returning into Xlib (whose default handler would exit
// without them).
TEST(LinuxHostLostServer, LastWordsThenStatusOne) {
    // A forked child (gtest's "fast" style): re-run from the start, it would start the suite's
    // own Xvfb again and leave it holding the death test's pipe.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            test::XvfbServer doomed;
            std::string error;
            if (!doomed.Start("320x240x24", error)) {
                std::exit(3);
            }
            Display* display = XOpenDisplay(doomed.Display().c_str());
            if (display == nullptr) {
                std::exit(4);
            }
            EndOnLostXConnection(SayLastWords);
            doomed.Stop();
            XSync(display, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "connection to the X display \":[0-9]+\" is lost\nlast words");
}

} // namespace
} // namespace quillom
