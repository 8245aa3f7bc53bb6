// SPDX-License-Identifier: GPL-3.0-or-later
// The one-program lock on Windows: a file opened without sharing for writing, which the system
// closes with the process, and which names the holder's window for the later start to bring to
// the front.
#include "app/single_instance.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "host/windows/wide_text.h"

namespace quillom {
namespace {

using std::chrono::steady_clock;

// Settles whether this process is the first one or hands over to one already running.
// ClaimInstance picks the first usable folder and opens the lock file there: success wraps the
// handle in a FirstInstance, while a sharing violation makes it read the holder's record and raise
// the window named in it. Publish writes that record through the same handle; until it has, a
// later start finds no window and retries until its patience ends. Destroying the FirstInstance
// closes the handle, which gives up the lock.
std::string SystemReason(const std::string& what) {
    return what + ": error " + std::to_string(GetLastError());
}

// The holder's record: "PID WINDOW\nPROFILE\n"; false while it has not written it yet.
bool ReadRecord(const std::wstring& path, DWORD& pid, uintptr_t& window, std::string& profile) {
    // The holder has the file open for writing and for deletion on close, so this open must share
    // both or it fails with a sharing violation.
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
    // Both newlines must be there, so a half-written record counts as none. With no newline at
    // all, first_end + 1 wraps to 0 and the second search finds nothing either.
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
    // For "4120 66310\nmain\n" the newlines are at 10 and 15, so this takes 4 characters from 11:
    // "main".
    profile = text.substr(first_end + 1, second_end - first_end - 1);
    return true;
}

} // namespace

std::string PrivateFolderProblem(const std::string& folder) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return SystemReason(folder);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return folder + " is not a folder";
    }
    return {};
}

PlaceMend PlannedMend(const InstancePlace&) {
    return PlaceMend::kNone;
}

std::string InstancePlaceProblem(const std::string& folder, PlaceMend) {
    return PrivateFolderProblem(folder);
}

// Takes ownership of `lock`, which the destructor closes; -1 stands for no handle.
FirstInstance::FirstInstance(intptr_t lock, int listen_fd, int events, int timer,
                             std::string socket_path)
    : lock_(lock), listen_fd_(listen_fd), events_(events), timer_(timer),
      socket_path_(std::move(socket_path)) {}

FirstInstance::~FirstInstance() {
    if (lock_ != -1) {
        CloseHandle(HANDLE(lock_));
    }
}

// Always false: a later start raises the window itself from the record, so no request arrives
// here.
bool FirstInstance::TakeRequest(const std::string&, steady_clock::time_point) {
    return false;
}

void FirstInstance::Publish(uintptr_t window, const std::string& profile) {
    const HANDLE file = HANDLE(lock_);
    const std::string record = std::to_string(GetCurrentProcessId()) + " " +
                               std::to_string(uint64_t(window)) + "\n" + profile + "\n";
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr);
    // Cuts the file where the write ended, so a shorter record leaves no tail of a longer earlier
    // one.
    SetEndOfFile(file);
}

InstanceClaim ClaimInstance(const std::vector<InstancePlace>& places,
                            std::chrono::milliseconds patience) {
    InstanceClaim claim;
    // The first place that can hold the lock holds it.
    const auto usable = std::find_if(places.begin(), places.end(), [](const InstancePlace& place) {
        return InstancePlaceProblem(place.folder).empty();
    });
    if (usable == places.end()) {
        for (const InstancePlace& place : places) {
            claim.text += (claim.text.empty() ? "" : "; ") + InstancePlaceProblem(place.folder);
        }
        if (places.empty()) {
            claim.text = "no folder for the lock";
        }
        return claim;
    }
    const std::string& folder = usable->folder;
    const std::wstring path = WideFromUtf8(folder + "\\" + kInstanceLockName);
    const auto deadline = steady_clock::now() + patience;
    for (;;) {
        // Written by this process alone while it runs, and gone with its last handle.
        const HANDLE lock = CreateFileW(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (lock != INVALID_HANDLE_VALUE) {
            // The new handle stands at offset 0, so this empties a file that already existed; an
            // old record must not pass for this holder's before Publish.
            SetEndOfFile(lock);
            claim.outcome = InstanceClaim::Outcome::kFirst;
            claim.first = std::make_unique<FirstInstance>(intptr_t(lock), -1, -1, -1, "");
            return claim;
        }
        // Only a sharing violation means that another process holds the lock; any other error is
        // reported at once, without waiting.
        if (GetLastError() != ERROR_SHARING_VIOLATION) {
            claim.text = SystemReason(folder + "\\" + kInstanceLockName);
            return claim;
        }
        DWORD pid = 0;
        uintptr_t window = 0;
        std::string profile;
        DWORD owner = 0;
        // Window handles are reused, so the window must still belong to the recorded process
        // before it is touched.
        if (ReadRecord(path, pid, window, profile) &&
            GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &owner) != 0 && owner == pid) {
            const HWND shown = reinterpret_cast<HWND>(window);
            // SW_RESTORE is kept for a minimised window, since it would also shrink a maximised
            // one.
            ShowWindow(shown, IsIconic(shown) ? SW_RESTORE : SW_SHOW);
            SetForegroundWindow(shown);
            claim.outcome = InstanceClaim::Outcome::kShown;
            claim.text = std::move(profile);
            return claim;
        }
        // Tested after an attempt, so even zero patience tries the lock and the record once.
        if (steady_clock::now() >= deadline) {
            claim.outcome = InstanceClaim::Outcome::kNoAnswer;
            claim.text = "the Quillom that is running does not answer";
            return claim;
        }
        // The next round tries the lock first, so if the holder has exited, this process can
        // become the first.
        std::this_thread::sleep_for(kInstanceRetryPause);
    }
}

} // namespace quillom
