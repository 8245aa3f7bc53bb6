// SPDX-License-Identifier: GPL-3.0-or-later
// One running program per user: two mappers on one pad would send every key twice and save
// over each other's profile. The first start holds a lock in the user's private runtime folder
// for as long as it runs (the system lets go of it however the process ends, so a crashed or
// killed program never blocks the next start); a later start asks the holder to bring its
// window to the front and ends. No Qt, so that the rules are tested on their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace quillom {

// The program that holds the lock: what it keeps open while it runs, and its side of the
// conversation with later starts.
class FirstInstance {
public:
    // Keeps `lock` (a descriptor, or a Windows HANDLE) and, on Linux, the socket listening at
    // `socket_path` (-1: none), until its end.
    FirstInstance(intptr_t lock, int listen_fd, std::string socket_path)
        : lock_(lock), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}
    ~FirstInstance();
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    // Linux: the listening socket, readable when a later start asks for the window; -1 on
    // Windows, where the later start finds the window through Publish.
    int RequestFd() const { return listen_fd_; }

    // Linux: takes one waiting request from RequestFd. A request from another user, or one that
    // is not a request for the window, is dropped. True when the window is to come to the
    // front; the answer, naming `profile` (the profile file in use), is sent at once.
    bool TakeRequest(const std::string& profile);

    // Windows: records the window and the profile file in use where a later start reads them.
    void Publish(uintptr_t window, const std::string& profile);

private:
    intptr_t lock_ = -1;
    int listen_fd_ = -1;
    std::string socket_path_;
};

struct InstanceClaim {
    enum class Outcome {
        kFirst,    // this start holds the lock: `first` keeps it
        kShown,    // another program holds it and has brought its window to the front
        kNoAnswer, // another program holds it but did not answer in time
        kNoPlace,  // the runtime folder is missing or not private: runs without the lock
    };
    Outcome outcome = Outcome::kNoPlace;
    std::unique_ptr<FirstInstance> first;
    // kShown: the profile file the running program uses. kNoAnswer, kNoPlace: why.
    std::string text;
};

// Whether `folder` may hold the lock: a real folder (not a link to one) of this user that no
// other user can enter. "" when it may, else why not.
std::string PrivateFolderProblem(const std::string& folder);

#ifndef _WIN32
// The user's runtime folder: $XDG_RUNTIME_DIR when it is a full path, else a folder of this
// user's own under the temporary folder, made (private) if it is missing.
std::string UserRuntimeFolder();
#endif

// Takes the lock in `folder`, or asks the program holding it to bring its window to the front.
// While the holder is still starting (or ending, its lock not yet given back), asks again until
// `patience` has passed.
InstanceClaim ClaimInstance(const std::string& folder, std::chrono::milliseconds patience);

} // namespace quillom
