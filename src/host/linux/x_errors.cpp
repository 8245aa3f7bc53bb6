// SPDX-License-Identifier: GPL-3.0-or-later
// The host's X error handlers: protocol errors on its own connections ignored, a lost connection
// the end of the process.
#include "host/linux/x_errors.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include "host/linux/linux_host.h"

namespace quillom {

namespace {

// Xlib's default handler ends the process, so errors on the host's own connections must not
// reach it; errors on any other connection go to whatever handler was there before.

std::vector<Display*>& HostConnections() {
    static std::vector<Display*> connections;
    return connections;
}

XErrorHandler g_previous_error_handler = nullptr;

int IgnoreHostErrors(Display* display, XErrorEvent* event) {
    const auto& connections = HostConnections();
    if (std::find(connections.begin(), connections.end(), display) != connections.end()) {
        return 0; // the call that caused it reports its failure by its result
    }
    return g_previous_error_handler != nullptr ? g_previous_error_handler(display, event) : 0;
}

// A lost connection ends the process: Xlib cannot go on with a connection once its IO error
// handler has run, and every later call on it would call the handler again.
void (*g_last_words)() = nullptr;

int EndAtLostConnection(Display* display) {
    // Once only: the last words might meet the broken connection again (a display's exit
    // handlers, another thread's call).
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true)) {
        // DisplayString reads the name kept in the structure; it asks nothing of the server.
        const char* name = display != nullptr ? DisplayString(display) : nullptr;
        std::fprintf(stderr, "quillom: the connection to the X display \"%s\" is lost\n",
                     name != nullptr ? name : "");
        if (g_last_words != nullptr) {
            g_last_words();
        }
    }
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void WatchErrors(Display* display) {
    if (HostConnections().empty()) {
        g_previous_error_handler = XSetErrorHandler(IgnoreHostErrors);
    }
    HostConnections().push_back(display);
}

void UnwatchErrors(Display* display) {
    auto& connections = HostConnections();
    std::erase(connections, display);
    if (connections.empty()) {
        // Hand the handler back, unless someone installed theirs over ours meanwhile.
        const XErrorHandler current = XSetErrorHandler(g_previous_error_handler);
        if (current != IgnoreHostErrors) {
            XSetErrorHandler(current);
        }
        g_previous_error_handler = nullptr;
    }
}

void EndOnLostXConnection(void (*last_words)()) {
    g_last_words = last_words;
    XSetIOErrorHandler(EndAtLostConnection);
}

} // namespace quillom
