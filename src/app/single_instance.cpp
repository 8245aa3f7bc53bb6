// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that keeps one program running per user, and how a later start reaches the one that
// holds it. On Linux: flock on a file in the private runtime folder (the kernel drops it with
// the process) and a Unix socket beside it on which the holder answers. On Windows: a file
// opened without sharing for writing, which the system closes with the process, and which
// names the holder's window for the later start to bring to the front.
#include "app/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include "host/windows/windows_api.h"
#else
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace quillom {
namespace {

using std::chrono::steady_clock;

constexpr char kLockName[] = "quillom.lock";
// How often a later start asks again while the holder is starting or ending.
constexpr auto kRetryPause = std::chrono::milliseconds(20);

} // namespace

#ifndef _WIN32

namespace {

constexpr char kSocketName[] = "quillom.socket";
constexpr std::string_view kRequest = "show\n";
constexpr std::string_view kAnswer = "shown ";
// A request or an answer longer than this is not one of ours.
constexpr size_t kMaxLine = 4096;

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Reads one line from `fd` into `line`, without its end; false on the connection's end, an
// error or the deadline.
bool ReadLine(int fd, steady_clock::time_point deadline, std::string& line) {
    line.clear();
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        line.append(buffer, size_t(n));
        if (const size_t end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            return true;
        }
        if (line.size() > kMaxLine) {
            return false;
        }
    }
}

bool SendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(size_t(n));
    }
    return true;
}

// A socket listening at `path`, readable only by this user; -1 with the reason in `error`.
int Listen(const std::string& path, std::string& error) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = Reason("socket");
        return -1;
    }
    const sockaddr_un address = Address(path);
    // The socket file is made with the user's rights alone from the start (the process has one
    // thread here, so the umask's change reaches nothing else).
    const mode_t old_mask = umask(0077);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    umask(old_mask);
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        error = Reason(path);
        close(fd);
        return -1;
    }
    return fd;
}

enum class Asked { kAnswered, kNobody, kSilent };

// Asks the program listening at `path` for its window: kNobody when no program listens there
// (not yet, or no more), kSilent when one does but gives no answer by `deadline`.
Asked AskForWindow(const std::string& path, steady_clock::time_point deadline,
                   std::string& profile) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Asked::kNobody;
    }
    const sockaddr_un address = Address(path);
    Asked result = Asked::kSilent;
    std::string line;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        result = Asked::kNobody;
    } else if (SameUser(fd) && SendAll(fd, kRequest) && ReadLine(fd, deadline, line) &&
               line.starts_with(kAnswer)) {
        profile = line.substr(kAnswer.size());
        result = Asked::kAnswered;
    }
    close(fd);
    return result;
}

} // namespace

std::string PrivateFolderProblem(const std::string& folder) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        return Reason(folder);
    }
    if (!S_ISDIR(st.st_mode)) {
        return folder + " is not a folder";
    }
    if (st.st_uid != geteuid()) {
        return folder + " belongs to another user";
    }
    if ((st.st_mode & 077) != 0) {
        return folder + " is open to other users";
    }
    return {};
}

std::string UserRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return runtime;
    }
    const char* temp = std::getenv("TMPDIR");
    std::string folder = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
    folder += "/quillom-" + std::to_string(geteuid());
    // One that exists already is taken only if it passes PrivateFolderProblem.
    (void)mkdir(folder.c_str(), 0700);
    return folder;
}

FirstInstance::~FirstInstance() {
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        // Removed while the lock is still held, so that it is never a later holder's socket.
        unlink(socket_path_.c_str());
    }
    if (lock_ >= 0) {
        close(int(lock_));
    }
}

bool FirstInstance::TakeRequest(const std::string& profile) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The request comes with the connection; a second is plenty for it.
    const auto deadline = steady_clock::now() + std::chrono::seconds(1);
    std::string line;
    const bool asked = SameUser(fd) && ReadLine(fd, deadline, line) && line + "\n" == kRequest &&
                       SendAll(fd, std::string(kAnswer) + profile + "\n");
    close(fd);
    return asked;
}

void FirstInstance::Publish(uintptr_t, const std::string&) {}

InstanceClaim ClaimInstance(const std::string& folder, std::chrono::milliseconds patience) {
    InstanceClaim claim;
    if (std::string problem = PrivateFolderProblem(folder); !problem.empty()) {
        claim.text = std::move(problem);
        return claim;
    }
    const std::string lock_path = folder + "/" + kLockName;
    const std::string socket_path = folder + "/" + kSocketName;
    if (socket_path.size() >= sizeof(sockaddr_un::sun_path)) {
        claim.text = socket_path + ": the path is too long for a socket";
        return claim;
    }
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        claim.text = Reason(lock_path);
        return claim;
    }
    const auto deadline = steady_clock::now() + patience;
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // A socket found here is a program's that ended without removing it.
            unlink(socket_path.c_str());
            std::string error;
            const int listen_fd = Listen(socket_path, error);
            // Without the socket the lock still keeps a second mapper off the pad; a later
            // start then finds nobody to answer it.
            claim.text = error;
            claim.outcome = InstanceClaim::Outcome::kFirst;
            claim.first =
                std::make_unique<FirstInstance>(lock, listen_fd, listen_fd >= 0 ? socket_path : "");
            return claim;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            claim.text = Reason(lock_path);
            close(lock);
            return claim;
        }
        std::string profile;
        const Asked asked = AskForWindow(socket_path, deadline, profile);
        if (asked == Asked::kAnswered) {
            claim.outcome = InstanceClaim::Outcome::kShown;
            claim.text = std::move(profile);
            break;
        }
        if (asked == Asked::kSilent || steady_clock::now() >= deadline) {
            claim.outcome = InstanceClaim::Outcome::kNoAnswer;
            claim.text = "the Quillom that is running does not answer";
            break;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    close(lock);
    return claim;
}

#else // _WIN32

namespace {

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    }
    return wide;
}

std::string SystemReason(const std::string& what) {
    return what + ": error " + std::to_string(GetLastError());
}

// The holder's record: "PID WINDOW\nPROFILE\n"; false while it has not written it yet.
bool ReadRecord(const std::wstring& path, DWORD& pid, uintptr_t& window, std::string& profile) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buffer[4096];
    DWORD size = 0;
    const BOOL read = ReadFile(file, buffer, sizeof buffer - 1, &size, nullptr);
    CloseHandle(file);
    if (!read) {
        return false;
    }
    const std::string text(buffer, size);
    const size_t first_end = text.find('\n');
    const size_t second_end = text.find('\n', first_end + 1);
    if (first_end == std::string::npos || second_end == std::string::npos) {
        return false;
    }
    unsigned long long pid_value = 0;
    unsigned long long window_value = 0;
    if (std::sscanf(text.c_str(), "%llu %llu", &pid_value, &window_value) != 2) {
        return false;
    }
    pid = DWORD(pid_value);
    window = uintptr_t(window_value);
    profile = text.substr(first_end + 1, second_end - first_end - 1);
    return true;
}

} // namespace

std::string PrivateFolderProblem(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return SystemReason(folder);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return folder + " is not a folder";
    }
    return {};
}

FirstInstance::~FirstInstance() {
    if (lock_ != -1) {
        CloseHandle(HANDLE(lock_));
    }
}

bool FirstInstance::TakeRequest(const std::string&) {
    return false;
}

void FirstInstance::Publish(uintptr_t window, const std::string& profile) {
    const HANDLE file = HANDLE(lock_);
    const std::string record = std::to_string(GetCurrentProcessId()) + " " +
                               std::to_string(uint64_t(window)) + "\n" + profile + "\n";
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    SetEndOfFile(file);
}

InstanceClaim ClaimInstance(const std::string& folder, std::chrono::milliseconds patience) {
    InstanceClaim claim;
    if (std::string problem = PrivateFolderProblem(folder); !problem.empty()) {
        claim.text = std::move(problem);
        return claim;
    }
    const std::wstring path = Wide(folder + "\\" + kLockName);
    const auto deadline = steady_clock::now() + patience;
    for (;;) {
        // Written by this process alone while it runs, and gone with its last handle.
        const HANDLE lock = CreateFileW(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE) {
            SetEndOfFile(lock);
            claim.outcome = InstanceClaim::Outcome::kFirst;
            claim.first = std::make_unique<FirstInstance>(intptr_t(lock), -1, "");
            return claim;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION) {
            claim.text = SystemReason(folder + "\\" + kLockName);
            return claim;
        }
        DWORD pid = 0;
        uintptr_t window = 0;
        std::string profile;
        DWORD owner = 0;
        if (ReadRecord(path, pid, window, profile) &&
            GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &owner) != 0 && owner == pid) {
            const HWND shown = reinterpret_cast<HWND>(window);
            ShowWindow(shown, IsIconic(shown) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(shown);
            claim.outcome = InstanceClaim::Outcome::kShown;
            claim.text = std::move(profile);
            return claim;
        }
        if (steady_clock::now() >= deadline) {
            claim.outcome = InstanceClaim::Outcome::kNoAnswer;
            claim.text = "the Quillom that is running does not answer";
            return claim;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

#endif

} // namespace quillom
