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
#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "host/platform_host.h"
#elif defined(_WIN32)
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/windows/windows_api.h"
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
    close(int(alive_));
    munmap(held_, sizeof(HeldOutputs));
}

std::optional<int> OutputGuard::RunIfGuard(int, const char* const*) {
    return std::nullopt;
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
    for (const auto& [down, flag] : {std::pair{held.left, DWORD(MOUSEEVENTF_LEFTUP)},
                                     std::pair{held.right, DWORD(MOUSEEVENTF_RIGHTUP)}}) {
        if (down) {
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = flag;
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

} // namespace quillom
