// SPDX-License-Identifier: GPL-3.0-or-later
// Weston reports the display number it gave Xwayland only in its log, so the log is watched
// (inotify) until that line appears; Xwayland itself starts when the first X client connects.
#include "weston_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace quillom {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(60);

} // namespace

WestonServer::~WestonServer() {
    Stop();
}

bool WestonServer::Start(const std::string& backend, std::string& error) {
    Stop();
    std::string pattern = std::filesystem::temp_directory_path() / "quillom-wayland-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) { // made with mode 0700, as Wayland requires
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    runtime_dir_ = pattern;
    socket_ = "wayland-quillom";
    const int watch_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch_fd < 0 || inotify_add_watch(watch_fd, runtime_dir_.c_str(),
                                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        error = std::string("inotify: ") + std::strerror(errno);
        if (watch_fd >= 0) {
            close(watch_fd);
        }
        return false;
    }
    test::EnvChanges env = {{"XDG_RUNTIME_DIR", runtime_dir_}, {"WAYLAND_DISPLAY", std::nullopt}};
    if (backend != "x11") {
        env["DISPLAY"] = std::nullopt;
    }
    std::vector<std::string> argv = {"weston",
                                     "--backend=" + backend + "-backend.so",
                                     "--xwayland",
                                     "--socket=" + socket_,
                                     "--idle-time=0",
                                     "--no-config",
                                     "--width=1280",
                                     "--height=1024",
                                     "--log=" + runtime_dir_ + "/weston.log"};
    if (backend == "x11") {
        // Drawn by the CPU, without OpenGL: on a machine without a GPU the GL renderer runs in
        // software (llvmpipe), and on a busy machine its start-up alone took tens of seconds
        // before the compositor showed the first window.
        argv.push_back("--use-pixman");
    }
    if (!weston_.Start(argv, env, error)) {
        close(watch_fd);
        error += " (install the weston and xwayland packages)";
        return false;
    }
    const std::regex announced(R"(xserver listening on display (:\d+))");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        std::smatch m;
        const std::string log = Log();
        if (std::regex_search(log, m, announced)) {
            x_display_ = m[1].str();
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{watch_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
            break;
        }
        char events[4096];
        while (read(watch_fd, events, sizeof events) > 0) {
        }
    }
    close(watch_fd);
    if (x_display_.empty()) {
        error = "Weston announced no Xwayland display. Its log:\n" + Log() + weston_.Err();
        Stop();
        return false;
    }
    return true;
}

void WestonServer::Stop() {
    if (weston_.Running()) {
        weston_.Stop(SIGTERM);
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
        runtime_dir_.clear();
    }
    x_display_.clear();
}

test::EnvChanges WestonServer::SessionEnvironment() const {
    return {{"WAYLAND_DISPLAY", socket_},
            {"DISPLAY", x_display_},
            {"XDG_RUNTIME_DIR", runtime_dir_},
            {"XDG_SESSION_TYPE", "wayland"}};
}

std::string WestonServer::Log() const {
    std::ifstream in(runtime_dir_ + "/weston.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace quillom
