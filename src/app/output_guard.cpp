// The guard process of a program ended outright: forked at start-up, it sleeps on a pipe whose
// write end only the program holds, and once that end closes it lets go, through a host of its
// own, of whatever the program's output record in shared memory still shows down.
#include "app/output_guard.h"

#include <new>
#include <string>

#if defined(__linux__)
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/platform_host.h"
#endif

namespace quillom {

#if defined(__linux__)
namespace {

[[noreturn]] void RunGuard(int wake_fd, HeldOutputs& held) {
    // Ctrl+C in a terminal and a hang-up reach the whole process group: the guard stays until
    // the program is gone, whose end ends it too.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_IGN);
    }
    // Whoever reads the program's output sees its end when the program ends.
    if (const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC); null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    char byte = 0;
    ssize_t n = 0;
    while ((n = read(wake_fd, &byte, 1)) != 0 && !(n < 0 && errno != EINTR)) {
    }
    // An orderly end has let go of everything already.
    if (!held.Empty()) {
        std::string error;
        if (std::unique_ptr<Host> host = OpenPlatformHost(error)) {
            ReleaseHeld(held, *host);
        }
    }
    _exit(0);
}

} // namespace

std::unique_ptr<OutputGuard> OutputGuard::Start() {
    void* shared = mmap(nullptr, sizeof(HeldOutputs), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        return nullptr;
    }
    auto* held = new (shared) HeldOutputs{};
    int fds[2] = {-1, -1};
    // Close-on-exec: a program the window starts (the web panel's browser) must not keep the
    // guard waiting.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        munmap(shared, sizeof(HeldOutputs));
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        RunGuard(fds[0], *held);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        munmap(shared, sizeof(HeldOutputs));
        return nullptr;
    }
    return std::unique_ptr<OutputGuard>(new OutputGuard(held, fds[1], pid));
}

OutputGuard::~OutputGuard() {
    // Wakes the guard, which finds nothing down after the program's orderly end and ends.
    close(alive_fd_);
    munmap(held_, sizeof(HeldOutputs));
}
#else
std::unique_ptr<OutputGuard> OutputGuard::Start() {
    return nullptr;
}

OutputGuard::~OutputGuard() = default;
#endif

} // namespace quillom
