// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for tests and benchmarks that send real input: each process starts its own
// Xvfb, so nothing ever reaches the developer's desktop and parallel runs never share a display.
#pragma once

#include <string>
#include <sys/types.h>

namespace quillom::test {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with one screen of the given size (e.g. "1280x1024x24") on a display number
    // it picks itself, and points DISPLAY at it. False with the reason in `error` on failure.
    bool Start(const std::string& screen, std::string& error);
    void Stop();

    // ":N" while running.
    const std::string& Display() const { return display_; }
    // The server's process while running, else -1.
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace quillom::test
