// SPDX-License-Identifier: GPL-3.0-or-later
// A small XTest client for xtest_client_end_test: holds the key with keycode 10 and the left
// button down, then makes a window, whose creation tells the test that the server has both
// down and whose destruction that the server is done with the client. Then it ends the way
// its argument says: "wait" (until it is killed), "abort", "exit" (without closing its
// connection) or "close" (closing its connection first).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const std::string_view end = argc > 1 ? argv[1] : "wait";
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 2;
    }
    XTestFakeKeyEvent(display, 10, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSync(display, False);
    if (end == "abort") {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::abort();
    }
    if (end == "exit") {
        _exit(0);
    }
    if (end == "close") {
        XCloseDisplay(display);
        return 0;
    }
    for (;;) {
        pause();
    }
}
