// SPDX-License-Identifier: GPL-3.0-or-later
// A private Wayland session for tests: Weston with Xwayland, in a runtime folder of its own, so
// that nothing reaches the developer's desktop and parallel runs never share a socket.
#pragma once

#include <string>

#include "child_process.h"

namespace quillom {

class WestonServer {
public:
    WestonServer() = default;
    ~WestonServer();
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    // Starts Weston on `backend` ("headless" or "x11"; the x11 backend opens a window on the X
    // display in $DISPLAY, whose pointer and keyboard become the session's seat) with Xwayland,
    // and waits until Xwayland's display is announced. False with the reason in `error`.
    bool Start(const std::string& backend, std::string& error);
    void Stop();

    // The environment of a client in the session: WAYLAND_DISPLAY, DISPLAY (Xwayland's),
    // XDG_RUNTIME_DIR and XDG_SESSION_TYPE, as a Wayland desktop sets them.
    test::EnvChanges SessionEnvironment() const;
    const std::string& XDisplay() const { return x_display_; }
    // What Weston logged so far.
    std::string Log() const;

private:
    test::ChildProcess weston_;
    std::string runtime_dir_;
    std::string socket_;
    std::string x_display_;
};

} // namespace quillom
