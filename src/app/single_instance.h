// SPDX-License-Identifier: GPL-3.0-or-later
// One running program per user: two mappers on one pad would send every key twice and save
// over each other's profile. The first start holds a lock in a private folder of the user's for
// as long as it runs (the system lets go of it however the process ends, so a crashed or
// killed program never blocks the next start); a later start asks the holder to bring its
// window to the front and ends. No Qt, so that the rules are tested on their own. Each system's
// half is a file of its own: single_instance_linux.cpp, single_instance_windows.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillom {

// The lock's file name in its folder, on every system.
inline constexpr char kInstanceLockName[] = "quillom.lock";
// How often a later start asks again while the holder is starting or ending.
inline constexpr std::chrono::milliseconds kInstanceRetryPause{20};

// The program that holds the lock: what it keeps open while it runs, and its side of the
// conversation with later starts.
class FirstInstance {
public:
    // How long a later start may take to send its request once connected, and how many may
    // wait at once (past that, the one that waited longest is dropped): a connection that
    // sends nothing costs the window nothing but its place in this list.
    static constexpr std::chrono::seconds kRequestTime{1};
    static constexpr size_t kMaxWaiting = 16;

    // Keeps `lock` (a descriptor, or a Windows HANDLE) and, on Linux, the socket listening at
    // `socket_path` (-1: none) with `events` and `timer` (see RequestFd) until its end.
    FirstInstance(intptr_t lock, int listen_fd, int events, int timer, std::string socket_path);
    ~FirstInstance();
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    // Linux: readable when later starts need serving (a connection came, one of them sent
    // something or hung up, or one ran out of time); -1 on Windows, where the later start
    // finds the window through Publish.
    int RequestFd() const { return events_; }

    // Linux: serves the later starts that wait, without ever waiting itself, so that the
    // thread that calls it (the window's) is never held up by them. A request from another
    // user, one that is not a request for the window, one past its time at `now` and one
    // beyond the waiting limit is dropped. True when a request for the window came: its answer,
    // naming `profile` (the profile file in use), is sent at once.
    bool TakeRequest(const std::string& profile,
                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // Windows: records the window and the profile file in use where a later start reads them.
    void Publish(uintptr_t window, const std::string& profile);

private:
    struct Waiting {
        int fd = -1;
        std::chrono::steady_clock::time_point deadline;
        std::string request;
    };
    // Reads what `waiting` sent; true when it is done with (answered or dropped).
    bool Serve(Waiting& waiting, const std::string& profile, bool& asked);

    intptr_t lock_ = -1;
    int listen_fd_ = -1;
    int events_ = -1; // watches the listening socket, the waiting starts and the timer
    int timer_ = -1;  // wakes the window when the oldest waiting start runs out of time
    std::string socket_path_;
    std::vector<Waiting> waiting_; // the oldest first
};

// A folder that may hold the lock.
struct InstancePlace {
    std::string folder;
    // The program's own folder: made, for the user alone, where it is missing, and narrowed to
    // the user where it is open to others. Otherwise (the session's runtime folder) it is only
    // used as it is.
    bool ours = false;
};

struct InstanceClaim {
    enum class Outcome {
        kFirst,    // this start holds the lock: `first` keeps it
        kShown,    // another program holds it and has brought its window to the front
        kNoAnswer, // another program holds it but did not answer in time
        kNoPlace,  // no place can hold the lock: runs without it
    };
    Outcome outcome = Outcome::kNoPlace;
    std::unique_ptr<FirstInstance> first;
    // kShown: the profile file the running program uses. kNoAnswer, kNoPlace: why.
    std::string text;
};

// Whether `folder` may hold the lock: a real folder (not a link to one) of this user that no
// other user can enter or replace. "" when it may, else why not.
std::string PrivateFolderProblem(const std::string& folder);

// What a start does to one of the program's own places before it judges it: nothing, makes it
// where it is missing (its parent too, when that is missing as well), puts a folder in the
// place of a link of the user's, or narrows a folder of the user's that others may enter. The
// session's folder is used as it is. Always kNone on Windows, which uses its places as they
// are.
enum class PlaceMend { kNone, kMake, kReplaceLink, kNarrow };
PlaceMend PlannedMend(const InstancePlace& place);

// Why `folder` cannot hold the lock (and, on Linux, the socket beside it, whose path must fit a
// socket address); "" when it can. A start judges a place with this once it has made its
// `PlannedMend`. With `mend` other than kNone, the place is judged as it will be once that mend
// is made, without making it (what --diagnose says a start would do).
std::string InstancePlaceProblem(const std::string& folder, PlaceMend mend = PlaceMend::kNone);

#ifndef _WIN32
// The places for the lock, the preferred first: $XDG_RUNTIME_DIR when it is a full path, then
// a folder of the program's own under the temporary folder, then one in the user's cache.
std::vector<InstancePlace> UserInstancePlaces();
#endif

// Takes the lock in the first of `places` that can hold it, or asks the program holding it to
// bring its window to the front. Every start in the same situation takes the same place; on
// Linux a program that took its lock in another of the places (when this one could not hold
// it yet) is found there and asked too. While the holder is still starting (or ending, its
// lock not yet given back), asks again until `patience` has passed.
InstanceClaim ClaimInstance(const std::vector<InstancePlace>& places,
                            std::chrono::milliseconds patience);

// The same with one place, used as it is.
inline InstanceClaim ClaimInstance(const std::string& folder, std::chrono::milliseconds patience) {
    return ClaimInstance(std::vector<InstancePlace>{InstancePlace{folder, false}}, patience);
}

} // namespace quillom
