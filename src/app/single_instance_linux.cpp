// SPDX-License-Identifier: GPL-3.0-or-later
// The one-program lock on Linux: flock on a file in the private runtime folder (the kernel drops
// it with the process) and a Unix socket beside it on which the holder answers later starts.
#include "app/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillom {
namespace {

using std::chrono::steady_clock;

constexpr char kSocketName[] = "quillom.socket";
constexpr std::string_view kRequest = "show\n";
constexpr std::string_view kAnswer = "shown ";
// An answer longer than this is not one of ours.
constexpr size_t kMaxLine = 4096;
// Connections taken from the listening socket in one call; more wait for the next.
constexpr int kAcceptsPerCall = 64;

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

std::string SocketPath(const std::string& folder) {
    return folder + "/" + kSocketName;
}

std::string LockPath(const std::string& folder) {
    return folder + "/" + kInstanceLockName;
}

// `path` without its last name ("/" for a name at the top).
std::string Parent(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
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
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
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
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, int(FirstInstance::kMaxWaiting) * 2) != 0) {
        error = Reason(path);
        close(fd);
        return -1;
    }
    return fd;
}

// What the window's event loop watches for the socket: one descriptor that is readable when the
// listening socket, a waiting start or the timer is. False with the reason in `error`.
bool Watch(int listen_fd, int& events, int& timer, std::string& error) {
    events = epoll_create1(EPOLL_CLOEXEC);
    timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event listening{};
    listening.events = EPOLLIN;
    listening.data.fd = listen_fd;
    epoll_event timing{};
    timing.events = EPOLLIN;
    timing.data.fd = timer;
    if (events < 0 || timer < 0 || epoll_ctl(events, EPOLL_CTL_ADD, listen_fd, &listening) != 0 ||
        epoll_ctl(events, EPOLL_CTL_ADD, timer, &timing) != 0) {
        error = Reason("epoll");
        for (const int fd : {events, timer}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        events = timer = -1;
        return false;
    }
    return true;
}

enum class Asked { kAnswered, kNobody, kSilent };

// Asks the program listening at `path` for its window: kNobody when no program listens there
// (not yet, or no more) or it let go of the connection unanswered (busy, or ending), kSilent
// when one does but gives no answer by `deadline`.
Asked AskForWindow(const std::string& path, steady_clock::time_point deadline,
                   std::string& profile) {
    // Not blocking while connecting: a holder that does not take its connections (hung, with
    // its queue full) is then asked again until the deadline instead of for ever.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Asked::kNobody;
    }
    const sockaddr_un address = Address(path);
    Asked result = Asked::kSilent;
    std::string line;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        result = Asked::kNobody;
    } else if (SameUser(fd) && SendAll(fd, kRequest)) {
        if (ReadLine(fd, deadline, line) && line.starts_with(kAnswer)) {
            profile = line.substr(kAnswer.size());
            result = Asked::kAnswered;
        } else if (steady_clock::now() < deadline) {
            result = Asked::kNobody;
        }
    }
    close(fd);
    return result;
}

bool SocketPathTooLong(const std::string& folder) {
    return SocketPath(folder).size() >= sizeof(sockaddr_un::sun_path);
}

// Why another user could put a folder of their own in the place of `folder`: whoever may write
// to the folder above may, unless it is a shared folder with the sticky bit (/tmp), which lets
// only the owner do that. "" when nobody else can.
std::string ReplaceableProblem(const std::string& folder) {
    const std::string parent = Parent(folder);
    struct stat above {};
    if (stat(parent.c_str(), &above) != 0) {
        return Reason(parent);
    }
    if ((above.st_uid != geteuid() && above.st_uid != 0) ||
        ((above.st_mode & 022) != 0 && (above.st_mode & S_ISVTX) == 0)) {
        return parent + " lets other users replace " + folder;
    }
    return {};
}

// Mends the program's own `place` as PlannedMend says. What cannot be mended (another user's
// folder, a file) is left for InstancePlaceProblem to report.
void MendOwnFolder(const InstancePlace& place) {
    const std::string& folder = place.folder;
    switch (PlannedMend(place)) {
    case PlaceMend::kNone:
        break;
    case PlaceMend::kMake:
        // Its parent too, as the cache folder may not exist yet.
        if (mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
            (void)mkdir(Parent(folder).c_str(), 0700);
            (void)mkdir(folder.c_str(), 0700);
        }
        break;
    case PlaceMend::kReplaceLink:
        // unlink never removes a folder, so a start that finds the link gone replaces nothing
        // that another start has just made.
        if (unlink(folder.c_str()) == 0) {
            (void)mkdir(folder.c_str(), 0700);
        }
        break;
    case PlaceMend::kNarrow:
        (void)chmod(folder.c_str(), 0700);
        break;
    }
}

// Removes what sits at the lock's name in `folder` (a private folder of this user's) where it is
// not a lock file: a link, an empty folder, a socket or a pipe. One start at a time, under a
// lock on the folder itself, so that none removes a lock file that another has just made in
// its place. False with the reason in `problem`.
bool ClearLockName(const std::string& folder, steady_clock::time_point deadline,
                   std::string& problem) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        problem = Reason(folder);
        return false;
    }
    while (flock(dir, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || steady_clock::now() >= deadline) {
            problem = Reason(folder);
            close(dir);
            return false;
        }
        std::this_thread::sleep_for(kInstanceRetryPause);
    }
    const std::string path = LockPath(folder);
    struct stat st {};
    bool cleared = true;
    if (lstat(path.c_str(), &st) != 0) {
        cleared = errno == ENOENT;
    } else if (S_ISDIR(st.st_mode)) {
        cleared = rmdir(path.c_str()) == 0;
    } else if (!S_ISREG(st.st_mode)) {
        cleared = unlink(path.c_str()) == 0;
    }
    if (!cleared) {
        problem = errno == ENOTEMPTY || errno == EEXIST ? path + " is a folder that is not empty"
                                                        : Reason(path);
    }
    close(dir);
    return cleared;
}

// The lock file in `folder`, made where it is missing and made anew where something else sits
// at its name; -1 with the reason in `problem`.
int OpenLock(const std::string& folder, steady_clock::time_point deadline, std::string& problem) {
    const std::string path = LockPath(folder);
    // Twice at most: once as found, once after clearing its name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Not blocking, so that a pipe at the name is opened and found out, not waited on.
        const int fd =
            open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            return fd;
        }
        if (fd >= 0) {
            close(fd);
        } else if (errno != ELOOP && errno != EISDIR && errno != ENXIO) {
            problem = Reason(path);
            return -1;
        }
        if (!ClearLockName(folder, deadline, problem)) {
            return -1;
        }
    }
    problem = path + " is not a file";
    return -1;
}

// The folder of `places`, other than `chosen`, where another program holds the lock; "" when
// there is none. That program took its lock there when the folders were not as they are now
// (`chosen` missing then, or the other folder private then), and still runs.
std::string HeldElsewhere(const std::vector<InstancePlace>& places, size_t chosen, int lock) {
    struct stat own {};
    if (fstat(lock, &own) != 0) {
        return {};
    }
    for (size_t i = 0; i < places.size(); ++i) {
        if (i == chosen || SocketPathTooLong(places[i].folder)) {
            continue;
        }
        const int fd = open(LockPath(places[i].folder).c_str(),
                            O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        // Only a lock file of this user's counts, even in a folder others can now reach: no
        // other user can open it, so none can hold it. The same lock reached by another name is
        // this start's own.
        struct stat st {};
        const bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                          (st.st_dev != own.st_dev || st.st_ino != own.st_ino) &&
                          flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(fd);
        if (held) {
            return places[i].folder;
        }
    }
    return {};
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
    return ReplaceableProblem(folder);
}

PlaceMend PlannedMend(const InstancePlace& place) {
    if (!place.ours) {
        return PlaceMend::kNone;
    }
    struct stat st {};
    if (lstat(place.folder.c_str(), &st) != 0) {
        return errno == ENOENT ? PlaceMend::kMake : PlaceMend::kNone;
    }
    if (st.st_uid != geteuid()) {
        return PlaceMend::kNone;
    }
    if (S_ISLNK(st.st_mode)) {
        return PlaceMend::kReplaceLink;
    }
    return S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0 ? PlaceMend::kNarrow : PlaceMend::kNone;
}

std::string InstancePlaceProblem(const std::string& folder, PlaceMend mend) {
    if (SocketPathTooLong(folder)) {
        return SocketPath(folder) + ": the path is too long for a socket";
    }
    if (mend == PlaceMend::kNone) {
        return PrivateFolderProblem(folder);
    }
    // Mended, the folder is one of the user's that only the user can enter. One that is made,
    // or put in a link's place, needs the right to make it in the folder above; a missing
    // folder above is made first, for the user alone, in the one above that.
    if (mend == PlaceMend::kMake || mend == PlaceMend::kReplaceLink) {
        std::string above = Parent(folder);
        struct stat st {};
        const bool above_missing =
            mend == PlaceMend::kMake && lstat(above.c_str(), &st) != 0 && errno == ENOENT;
        if (above_missing) {
            above = Parent(above);
        }
        if (access(above.c_str(), W_OK | X_OK) != 0) {
            return folder + " cannot be made: " + Reason(above);
        }
        if (above_missing) {
            return {};
        }
    }
    return ReplaceableProblem(folder);
}

std::vector<InstancePlace> UserInstancePlaces() {
    const auto full_path = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value != nullptr && value[0] == '/' ? value : "";
    };
    std::vector<InstancePlace> places;
    if (std::string runtime = full_path("XDG_RUNTIME_DIR"); !runtime.empty()) {
        places.push_back({std::move(runtime), false});
    }
    std::string temp = full_path("TMPDIR");
    places.push_back(
        {(temp.empty() ? "/tmp" : temp) + "/quillom-" + std::to_string(geteuid()), true});
    // Where another user has taken the name under the temporary folder first.
    std::string cache = full_path("XDG_CACHE_HOME");
    if (cache.empty()) {
        if (const std::string home = full_path("HOME"); !home.empty()) {
            cache = home + "/.cache";
        }
    }
    if (!cache.empty()) {
        places.push_back({cache + "/quillom", true});
    }
    return places;
}

FirstInstance::FirstInstance(intptr_t lock, int listen_fd, int events, int timer,
                             std::string socket_path)
    : lock_(lock), listen_fd_(listen_fd), events_(events), timer_(timer),
      socket_path_(std::move(socket_path)) {}

FirstInstance::~FirstInstance() {
    for (const Waiting& waiting : waiting_) {
        close(waiting.fd);
    }
    for (const int fd : {events_, timer_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        // Removed while the lock is still held, so that it is never a later holder's socket.
        unlink(socket_path_.c_str());
    }
    if (lock_ >= 0) {
        close(int(lock_));
    }
}

bool FirstInstance::Serve(Waiting& waiting, const std::string& profile, bool& asked) {
    // Never more than the request: anything longer is not one.
    char buffer[kRequest.size()];
    for (;;) {
        const ssize_t n = read(waiting.fd, buffer, kRequest.size() - waiting.request.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return false;
        }
        if (n <= 0) {
            return true;
        }
        waiting.request.append(buffer, size_t(n));
        if (waiting.request.size() == kRequest.size()) {
            // The answer is far smaller than a fresh connection's buffer: it never waits.
            if (waiting.request == kRequest &&
                SendAll(waiting.fd, std::string(kAnswer) + profile + "\n")) {
                asked = true;
            }
            return true;
        }
    }
}

bool FirstInstance::TakeRequest(const std::string& profile, steady_clock::time_point now) {
    if (listen_fd_ < 0) {
        return false;
    }
    uint64_t expirations = 0;
    (void)read(timer_, &expirations, sizeof expirations);
    bool asked = false;
    const auto finish = [this](size_t i) {
        close(waiting_[i].fd);
        waiting_.erase(waiting_.begin() + std::ptrdiff_t(i));
    };
    // A later start sends its request with its connection: each is read as it is taken, so
    // that a crowd of silent ones never pushes a real one out before it is heard.
    for (int i = 0; i < kAcceptsPerCall; ++i) {
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            break;
        }
        if (!SameUser(fd)) {
            close(fd);
            continue;
        }
        if (waiting_.size() == kMaxWaiting) {
            finish(0);
        }
        waiting_.push_back({fd, now + kRequestTime, {}});
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event) != 0 ||
            Serve(waiting_.back(), profile, asked)) {
            finish(waiting_.size() - 1);
        }
    }
    for (size_t i = 0; i < waiting_.size();) {
        if (waiting_[i].deadline <= now || Serve(waiting_[i], profile, asked)) {
            finish(i);
        } else {
            ++i;
        }
    }
    // Wakes the window when the oldest that still waits runs out of time.
    itimerspec when{};
    if (!waiting_.empty()) {
        const auto left = std::max(
            std::chrono::duration_cast<std::chrono::nanoseconds>(waiting_.front().deadline - now),
            std::chrono::nanoseconds(1));
        when.it_value.tv_sec = time_t(left.count() / 1000000000);
        when.it_value.tv_nsec = long(left.count() % 1000000000);
    }
    (void)timerfd_settime(timer_, 0, &when, nullptr);
    return asked;
}

void FirstInstance::Publish(uintptr_t, const std::string&) {}

InstanceClaim ClaimInstance(const std::vector<InstancePlace>& places,
                            std::chrono::milliseconds patience) {
    InstanceClaim claim;
    const auto deadline = steady_clock::now() + patience;
    // The first place that can hold the lock holds it: the same for every start that finds the
    // folders as this one does.
    int lock = -1;
    size_t chosen = 0;
    std::string problems;
    for (; chosen < places.size(); ++chosen) {
        const InstancePlace& place = places[chosen];
        MendOwnFolder(place);
        std::string problem = InstancePlaceProblem(place.folder);
        if (problem.empty()) {
            lock = OpenLock(place.folder, deadline, problem);
        }
        if (lock >= 0) {
            break;
        }
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    if (lock < 0) {
        claim.text = places.empty() ? "no folder for the lock" : problems;
        return claim;
    }
    const std::string socket_path = SocketPath(places[chosen].folder);
    for (;;) {
        std::string asked_at = socket_path;
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            const std::string elsewhere = HeldElsewhere(places, chosen, lock);
            if (elsewhere.empty()) {
                // A socket found here is a program's that ended without removing it; an empty
                // folder in its place is cleared too.
                if (unlink(socket_path.c_str()) != 0 && errno == EISDIR) {
                    (void)rmdir(socket_path.c_str());
                }
                std::string error;
                const int listen_fd = Listen(socket_path, error);
                int events = -1;
                int timer = -1;
                const bool watched = listen_fd >= 0 && Watch(listen_fd, events, timer, error);
                if (listen_fd >= 0 && !watched) {
                    close(listen_fd);
                    unlink(socket_path.c_str());
                }
                // Without the socket the lock still keeps a second mapper off the pad; a later
                // start then finds nobody to answer it.
                claim.text = error;
                claim.outcome = InstanceClaim::Outcome::kFirst;
                claim.first = std::make_unique<FirstInstance>(
                    lock, watched ? listen_fd : -1, events, timer, watched ? socket_path : "");
                return claim;
            }
            flock(lock, LOCK_UN);
            asked_at = SocketPath(elsewhere);
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            claim.text = Reason(LockPath(places[chosen].folder));
            close(lock);
            return claim;
        }
        std::string profile;
        const Asked asked = AskForWindow(asked_at, deadline, profile);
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
        std::this_thread::sleep_for(kInstanceRetryPause);
    }
    close(lock);
    return claim;
}

} // namespace quillom
