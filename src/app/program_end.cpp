// SPDX-License-Identifier: GPL-3.0-or-later
// The program's ends that come from outside its window: the desktop session's end, and the
// termination signals, whose handler only records and wakes the window thread.
#include "app/program_end.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>

#include "app/seldom_readable.h"
#include "mainwindow/main_form.h"

#if defined(__linux__)
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillom {

void EndForDesktopSession(MainForm& window) {
    window.CloseWithoutQuestion();
}

void EndWithDesktopSession(QGuiApplication& app, MainForm& window) {
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { EndForDesktopSession(window); });
#else
    (void)app;
    (void)window;
#endif
}

#if defined(__linux__)
namespace termination {

namespace {

// Shared between the handler, which may run on any of the process's threads, and the window
// thread: lock-free atomics only, which a handler may touch.
std::atomic<int> g_read_fd{-1};
std::atomic<int> g_write_fd{-1};
std::atomic<bool> g_close_asked{false};
std::atomic<bool> g_released{false};
// A SIGINT or SIGTERM that is to end the program as soon as the outputs are let go; 0: none.
std::atomic<int> g_end_signal{0};
std::atomic<EndNow> g_end_now{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<EndNow>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];
bool g_caught[std::size(kSignals)] = {};

// The signal's own default action: the program ends by it, as its sender expects. Called in a
// handler of `signal`, where it is blocked, the signal is delivered when the handler returns.
void EndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnTerminationSignal(int signal) {
    const int saved_errno = errno;
    const bool close_under_way = g_close_asked.exchange(true) || g_released.load();
    if (signal != SIGHUP && close_under_way) {
        // Stored before the release is looked at, while the window thread marks the release
        // before it looks at this: one of the two sees the other and ends the program.
        g_end_signal.store(signal);
        if (g_released.load()) {
            g_end_now.load()(signal);
        }
    }
    // Wakes the window thread. Never blocks: with the socket full, a close is asked for
    // already.
    const char byte = 1;
    (void)!send(g_write_fd.load(), &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = saved_errno;
}

} // namespace

int Install(EndNow end_now) {
    if (g_read_fd.load() >= 0) {
        return g_read_fd.load();
    }
    int fds[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return -1;
    }
    g_close_asked = false;
    g_released = false;
    g_end_signal = 0;
    g_end_now = end_now != nullptr ? end_now : EndBySignal;
    g_read_fd = fds[0];
    g_write_fd = fds[1];
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        g_caught[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) {
            continue;
        }
        // Started with it ignored: whoever started the program wants it to outlive that signal.
        if ((g_previous[i].sa_flags & SA_SIGINFO) == 0 && g_previous[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_caught[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
    return fds[0];
}

void Uninstall() {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_caught[i]) {
            sigaction(kSignals[i], &g_previous[i], nullptr);
            g_caught[i] = false;
        }
    }
    for (std::atomic<int>* fd : {&g_read_fd, &g_write_fd}) {
        if (const int old = fd->exchange(-1); old >= 0) {
            close(old);
        }
    }
}

bool TakeCloseRequests() {
    bool asked = false;
    char bytes[64];
    ssize_t n = 0;
    while ((n = read(g_read_fd.load(), bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        asked = asked || n > 0;
    }
    return asked;
}

void OutputReleased() {
    g_released.store(true);
    if (const int signal = g_end_signal.load(); signal != 0) {
        g_end_now.load()(signal);
    }
}

} // namespace termination

namespace lost_display {

namespace {

const std::function<void()>* g_last_words = nullptr;

} // namespace

void Arm(const std::function<void()>* last_words) {
    static bool at_exit = false;
    // Registered once, as late as the caller arms: the exit handlers and the destructors of
    // statics registered after this one run before it, and the last words must find what they
    // use still there.
    if (!at_exit) {
        at_exit = std::atexit(RunLastWords) == 0;
    }
    g_last_words = last_words;
}

void Disarm() {
    g_last_words = nullptr;
}

void RunLastWords() {
    const std::function<void()>* words = std::exchange(g_last_words, nullptr);
    if (words != nullptr && *words) {
        (*words)();
    }
}

} // namespace lost_display

void CloseOnTerminationSignals(QApplication& app, MainForm& window, SeldomReadable& watches) {
    const int fd = termination::Install();
    if (fd < 0) {
        return;
    }
    watches.Watch(fd, [&window] {
        if (termination::TakeCloseRequests()) {
            window.CloseWithoutQuestion();
        }
    });
    QObject::connect(
        &window, &MainForm::ProgramEnded, &app, [] { termination::OutputReleased(); },
        Qt::DirectConnection);
}
#endif

} // namespace quillom
