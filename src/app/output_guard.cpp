// SPDX-License-Identifier: GPL-3.0-or-later
// The guard process of a program ended outright. On Linux it is forked at start-up and sleeps
// on a pipe whose write end only the program holds; on Windows it is the program's executable
// started again, sleeping on the program's process handle. Once the program is gone it lets go
// of whatever the program's output record in shared memory still shows down.
#include "app/output_guard.h"

#include <new>
#include <string>

#if defined(__linux__)
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/platform_host.h"
#elif defined(_WIN32)
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/windows/windows_api.h"
#endif

namespace quillom {

#if defined(__linux__)
namespace {

// The guard's command line when it is started again: the executable, then this option with the
// three descriptors it inherits (the record's memory file, the read end of the pipe that wakes
// it, the write end of the pipe whose end tells the program it is gone), in decimal.
constexpr char kGuardOption[] = "--output-guard=";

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

// The record in shared memory: in a memory file where one can be made, so that a guard started
// again can map it too; `fd` is then that file, else -1.
HeldOutputs* MapRecord(int& fd) {
    fd = memfd_create("quillom-held-outputs", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, off_t(sizeof(HeldOutputs))) != 0) {
        close(fd);
        fd = -1;
    }
    void* shared =
        fd >= 0 ? mmap(nullptr, sizeof(HeldOutputs), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                : mmap(nullptr, sizeof(HeldOutputs), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
        return nullptr;
    }
    return new (shared) HeldOutputs{};
}

void ClosePipe(int (&fds)[2]) {
    for (int& fd : fds) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

// In the child between fork and exec: every descriptor but `keep` closes at the exec, and
// those in `keep` stay open across it. Only calls that are safe there (the process had threads).
void KeepAcrossExec(const int (&keep)[3], int open_max) {
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < open_max; ++fd) {
            (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int fd : keep) {
        (void)fcntl(fd, F_SETFD, 0);
    }
}

std::optional<int> DescriptorValue(std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::unique_ptr<OutputGuard> OutputGuard::Start() {
    int record_fd = -1;
    HeldOutputs* held = MapRecord(record_fd);
    if (held == nullptr) {
        return nullptr;
    }
    const auto unmap = [&] {
        munmap(held, sizeof(HeldOutputs));
        if (record_fd >= 0) {
            close(record_fd);
        }
    };
    // Close-on-exec: a program the window starts (the web panel's browser) must neither keep
    // the guard waiting nor hide the guard's end.
    int wake[2] = {-1, -1};
    int ended[2] = {-1, -1};
    if (pipe2(wake, O_CLOEXEC) != 0 || pipe2(ended, O_CLOEXEC) != 0) {
        ClosePipe(wake);
        unmap();
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(wake[1]);
        close(ended[0]);
        RunGuard(wake[0], *held);
    }
    close(wake[0]);
    close(ended[1]);
    if (pid < 0) {
        close(wake[1]);
        close(ended[0]);
        unmap();
        return nullptr;
    }
    return std::unique_ptr<OutputGuard>(new OutputGuard(held, wake[1], pid, ended[0], record_fd));
}

OutputGuard::~OutputGuard() {
    // Wakes the guard, which finds nothing down after the program's orderly end and ends.
    if (alive_ >= 0) {
        close(int(alive_));
    }
    if (ended_fd_ >= 0) {
        close(ended_fd_);
    }
    if (record_fd_ >= 0) {
        close(record_fd_);
    }
    munmap(held_, sizeof(HeldOutputs));
}

std::string OutputGuard::Reap() {
    if (ended_fd_ < 0) {
        return "was collected already";
    }
    close(ended_fd_);
    ended_fd_ = -1;
    close(int(alive_));
    alive_ = -1;
    // Its descriptors are closed, so it is ending: the wait is short.
    int status = 0;
    pid_t got = 0;
    while ((got = waitpid(pid_t(pid_), &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid_t(pid_)) {
        return "ended";
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

bool OutputGuard::Restart(std::string& error) {
    if (ended_fd_ >= 0) {
        error = "the guard still runs";
        return false;
    }
    if (record_fd_ < 0) {
        error = "the record of what is down is not in a memory file a new guard could map";
        return false;
    }
    int wake[2] = {-1, -1};
    int ended[2] = {-1, -1};
    // Tells whether the exec took place: closed by it, or the exec's errno written to it.
    int exec_check[2] = {-1, -1};
    if (pipe2(wake, O_CLOEXEC) != 0 || pipe2(ended, O_CLOEXEC) != 0 ||
        pipe2(exec_check, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ClosePipe(wake);
        ClosePipe(ended);
        return false;
    }
    // Everything the child needs is made before the fork: after it, in a process with threads,
    // the child may only make calls that are safe in a signal handler until it execs.
    const std::string option = kGuardOption + std::to_string(record_fd_) + "," +
                               std::to_string(wake[0]) + "," + std::to_string(ended[1]);
    const char* const argv[] = {"quillom", option.c_str(), nullptr};
    const int keep[3] = {record_fd_, wake[0], ended[1]};
    const long open_max = sysconf(_SC_OPEN_MAX);
    const int scan_max = open_max > 0 && open_max < 65536 ? int(open_max) : 65536;
    const pid_t pid = fork();
    if (pid == 0) {
        KeepAcrossExec(keep, scan_max);
        execv("/proc/self/exe", const_cast<char* const*>(argv));
        const int failed = errno;
        (void)!write(exec_check[1], &failed, sizeof failed);
        _exit(127);
    }
    const int fork_errno = errno;
    close(exec_check[1]);
    close(wake[0]);
    close(ended[1]);
    if (pid < 0) {
        close(exec_check[0]);
        close(wake[1]);
        close(ended[0]);
        error = std::strerror(fork_errno);
        return false;
    }
    int exec_errno = 0;
    ssize_t n = 0;
    while ((n = read(exec_check[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
    }
    close(exec_check[0]);
    if (n > 0) {
        close(wake[1]);
        close(ended[0]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        error = std::strerror(exec_errno);
        return false;
    }
    pid_ = pid;
    alive_ = wake[1];
    ended_fd_ = ended[0];
    return true;
}

std::optional<int> OutputGuard::RunIfGuard(int argc, const char* const* argv) {
    const std::string_view option = kGuardOption;
    if (argc != 2 || argv[1] == nullptr ||
        std::string_view(argv[1]).substr(0, option.size()) != option) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(argv[1]).substr(option.size());
    std::optional<int> fds[3];
    for (std::optional<int>& fd : fds) {
        const size_t comma = rest.find(',');
        fd = DescriptorValue(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (!fds[0] || !fds[1] || !fds[2]) {
        return 2;
    }
    void* shared =
        mmap(nullptr, sizeof(HeldOutputs), PROT_READ | PROT_WRITE, MAP_SHARED, *fds[0], 0);
    if (shared == MAP_FAILED) {
        return 1;
    }
    close(*fds[0]);
    // The end pipe's write end stays open until the guard ends: that is what the program sees.
    RunGuard(*fds[1], *static_cast<HeldOutputs*>(shared));
}

#elif defined(_WIN32)

namespace {

// The guard's command line: the executable, then this option with the two handles it inherits
// (the record's mapping and the program's process), in decimal.
constexpr char kGuardOption[] = "--output-guard=";

// Lets go of everything `held` shows down in one SendInput call, in the order the program's
// own release uses: keys ascending, then the left button, then the right.
void ReleaseWithSendInput(const HeldOutputs& held) {
    std::vector<INPUT> inputs;
    for (unsigned vk = 0; vk < 256; ++vk) {
        if (held.KeyDown(uint8_t(vk))) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = WORD(vk);
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(input);
        }
    }
    // The host's mouse flags are user32's own.
    static_assert(kMouseEventLeftUp == MOUSEEVENTF_LEFTUP &&
                  kMouseEventRightUp == MOUSEEVENTF_RIGHTUP);
    for (const MouseButtonEvents& b : kMouseButtons) {
        if (held.ButtonDown(b.button)) {
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = DWORD(b.up);
            inputs.push_back(input);
        }
    }
    if (!inputs.empty()) {
        ::SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT)));
    }
}

std::optional<uintptr_t> HandleValue(std::string_view text) {
    uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::unique_ptr<OutputGuard> OutputGuard::Start() {
    // Both handles are inheritable, and only they are handed to the guard.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                          DWORD(sizeof(HeldOutputs)), nullptr);
    if (mapping == nullptr) {
        return nullptr;
    }
    void* view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(HeldOutputs));
    HANDLE self = nullptr;
    if (view == nullptr || !::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(),
                                              ::GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        if (view != nullptr) {
            ::UnmapViewOfFile(view);
        }
        ::CloseHandle(mapping);
        return nullptr;
    }
    auto* held = new (view) HeldOutputs{};

    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    std::wstring command =
        L"\"" + exe + L"\" " + std::wstring(std::begin(kGuardOption), std::end(kGuardOption) - 1) +
        std::to_wstring(uintptr_t(mapping)) + L"," + std::to_wstring(uintptr_t(self));

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_memory(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    HANDLE handed[] = {mapping, self};
    bool listed = list_size > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                  ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                              sizeof handed, nullptr, nullptr);
    if (listed) {
        startup.lpAttributeList = list;
    }
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                         nullptr, &startup.StartupInfo, &process);
    if (listed) {
        ::DeleteProcThreadAttributeList(list);
    }
    // The guard holds its own copies now; the view keeps the record alive here.
    ::CloseHandle(self);
    ::CloseHandle(mapping);
    if (!started) {
        ::UnmapViewOfFile(view);
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return std::unique_ptr<OutputGuard>(new OutputGuard(held, 0, int(process.dwProcessId)));
}

OutputGuard::~OutputGuard() {
    // The guard sees the process end and finds nothing down after an orderly end.
    ::UnmapViewOfFile(held_);
}

std::optional<int> OutputGuard::RunIfGuard(int argc, const char* const* argv) {
    const std::string_view option = kGuardOption;
    if (argc != 2 || argv[1] == nullptr ||
        std::string_view(argv[1]).substr(0, option.size()) != option) {
        return std::nullopt;
    }
    const std::string_view handles = std::string_view(argv[1]).substr(option.size());
    const size_t comma = handles.find(',');
    const std::optional<uintptr_t> mapping = HandleValue(handles.substr(0, comma));
    const std::optional<uintptr_t> program =
        comma == std::string_view::npos ? std::nullopt : HandleValue(handles.substr(comma + 1));
    if (!mapping || !program) {
        return 2;
    }
    void* view = ::MapViewOfFile(reinterpret_cast<HANDLE>(*mapping), FILE_MAP_ALL_ACCESS, 0, 0,
                                 sizeof(HeldOutputs));
    if (view == nullptr ||
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(*program), INFINITE) != WAIT_OBJECT_0) {
        return 1;
    }
    // An orderly end has let go of everything already.
    ReleaseWithSendInput(*static_cast<const HeldOutputs*>(view));
    return 0;
}

#else

std::unique_ptr<OutputGuard> OutputGuard::Start() {
    return nullptr;
}

OutputGuard::~OutputGuard() = default;

std::optional<int> OutputGuard::RunIfGuard(int, const char* const*) {
    return std::nullopt;
}

#endif

#if !defined(__linux__)
std::string OutputGuard::Reap() {
    return {};
}

bool OutputGuard::Restart(std::string& error) {
    error = "only a Linux guard is watched";
    return false;
}
#endif

} // namespace quillom
