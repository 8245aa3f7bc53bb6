// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in the tests that run Qt's event loop: for a window, a key or a browser that works as
// a stream of events, and for the processes a browser leaves behind.
#include "event_waits.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#if defined(__linux__)
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace quillom::test {

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeout_ms)) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::vector<pid_t> LivingDescendants() {
    std::vector<pid_t> found;
#if defined(__linux__)
    // Every process's parent and state, from /proc/PID/stat: "PID (NAME) STATE PPID ...".
    std::map<pid_t, std::pair<pid_t, char>> processes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size()) {
            continue;
        }
        const char state = text[close + 2];
        const pid_t parent = pid_t(std::stol(text.substr(close + 4)));
        processes[pid_t(std::stol(name))] = {parent, state};
    }
    std::set<pid_t> below{getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : processes) {
            if (below.count(info.first) != 0 && below.insert(pid).second) {
                grew = true;
                if (info.second != 'Z') {
                    found.push_back(pid);
                }
            }
        }
    }
#endif
    return found;
}

void AdoptOrphans() {
#if defined(__linux__)
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

} // namespace quillom::test
