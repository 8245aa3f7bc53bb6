// SPDX-License-Identifier: GPL-3.0-or-later
// Xvfb reports the display number it chose on a pipe (-displayfd), which avoids the race of
// picking a free number beforehand when several test processes start at once.
#include "xvfb_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillom::test {

XvfbServer::~XvfbServer() {
    Stop();
}

bool XvfbServer::Start(const std::string& screen, std::string& error) {
    Stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The child gets the pipe's write end as fd 3 (dup2 clears close-on-exec); its output goes
    // nowhere, since Xvfb warns about every keysym its keymap compiler does not know. The write
    // end is first moved clear of 3, should a closed stdin have let the pipe take low numbers.
    constexpr int kChildFd = 3;
    const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[1]);
    fds[1] = moved;
    if (moved < 0) {
        close(fds[0]);
        error = std::string("fcntl: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kChildFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string fd_arg = std::to_string(kChildFd);
    std::string screen_arg = screen;
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd_arg.data(),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), screen_arg.data(),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                    // Without it the server resets whenever its last client leaves, and a test
                    // that connects at that moment is refused.
                    const_cast<char*>("-noreset"), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error =
            std::string("cannot start Xvfb (install the xvfb package): ") + std::strerror(spawned);
        return false;
    }
    pid_ = pid;

    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            break;
        }
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        Stop();
        error = "Xvfb did not report a display number";
        return false;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

void XvfbServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    display_.clear();
}

} // namespace quillom::test
