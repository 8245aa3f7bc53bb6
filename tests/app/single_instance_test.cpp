// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user, in-process: the first claim holds the lock and answers on a socket only
// the user can reach; a later claim is answered with the first's profile; a holder killed
// outright leaves nothing that stops the next claim; a folder other users can reach is refused,
// and whatever state the folders are in, two starts give one window; silent connections never
// hold up the holder nor a real later start.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/single_instance.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;
using Outcome = InstanceClaim::Outcome;
using std::chrono::steady_clock;

// Only there so that a broken claim fails the test instead of hanging it.
constexpr std::chrono::milliseconds kPatience{60000};

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quillom-instance-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path Socket() const { return folder_ / "quillom.socket"; }

    // Waits for a later start's request on the first's socket.
    static bool RequestWaiting(const FirstInstance& first) {
        pollfd p{first.RequestFd(), POLLIN, 0};
        return poll(&p, 1, int(kPatience.count())) == 1;
    }

    // A later start on a thread of its own, which says on a pipe when it has ended (so that a
    // start that did not ask fails the test at once instead of after the patience).
    class LaterStart {
    public:
        explicit LaterStart(std::function<InstanceClaim()> claim) {
            EXPECT_EQ(pipe2(ended_, O_CLOEXEC), 0);
            result_ = std::async(std::launch::async, [this, claim = std::move(claim)] {
                InstanceClaim result = claim();
                EXPECT_EQ(write(ended_[1], "e", 1), 1);
                return result;
            });
        }
        ~LaterStart() {
            if (result_.valid()) {
                result_.wait();
            }
            close(ended_[0]);
            close(ended_[1]);
        }
        LaterStart(const LaterStart&) = delete;
        LaterStart& operator=(const LaterStart&) = delete;

        int Ended() const { return ended_[0]; }
        InstanceClaim Get() { return result_.get(); }

    private:
        int ended_[2] = {-1, -1};
        std::future<InstanceClaim> result_;
    };

    LaterStart ClaimLater() const {
        return LaterStart([folder = folder_] { return ClaimInstance(folder.string(), kPatience); });
    }

    // Serves later starts, as the window's event loop does, until `later` asks for the window;
    // false when it ends without asking.
    static bool ServeUntilAsked(FirstInstance& first, const LaterStart& later,
                                const std::string& profile,
                                steady_clock::time_point now = steady_clock::now()) {
        for (;;) {
            pollfd p[2] = {{first.RequestFd(), POLLIN, 0}, {later.Ended(), POLLIN, 0}};
            if (poll(p, 2, int(kPatience.count())) <= 0) {
                return false;
            }
            if ((p[0].revents & POLLIN) != 0) {
                if (first.TakeRequest(profile, now)) {
                    return true;
                }
            } else {
                return false;
            }
        }
    }

    fs::path folder_;
};

TEST_F(SingleInstance, ALaterClaimIsAnsweredByTheFirstWithItsProfile) {
    InstanceClaim first = ClaimInstance(folder_.string(), kPatience);
    ASSERT_EQ(first.outcome, Outcome::kFirst) << first.text;
    ASSERT_NE(first.first, nullptr);
    EXPECT_EQ(first.text, "");
    // The socket is the user's alone.
    struct stat st {};
    ASSERT_EQ(lstat(Socket().c_str(), &st), 0) << std::strerror(errno);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

    // Something that is not a request for the window is dropped, unanswered.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(write(fd, "hello\n", 6), 6);
        ASSERT_TRUE(RequestWaiting(*first.first));
        EXPECT_FALSE(first.first->TakeRequest("/p/warrior.txt"));
        // Closed (or reset, as the rest of its line was left unread), with no answer.
        char byte = 0;
        EXPECT_LE(read(fd, &byte, 1), 0) << "an answer to a stranger's request";
        close(fd);
    }

    LaterStart later = ClaimLater();
    EXPECT_TRUE(ServeUntilAsked(*first.first, later, "/p/战士 warrior.txt"));
    const InstanceClaim second = later.Get();
    EXPECT_EQ(second.outcome, Outcome::kShown);
    EXPECT_EQ(second.first, nullptr);
    EXPECT_EQ(second.text, "/p/战士 warrior.txt");

    // The first's orderly end removes its socket and gives the lock to the next start.
    first.first.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
    EXPECT_EQ(ClaimInstance(folder_.string(), kPatience).outcome, Outcome::kFirst);
}

// A holder that never answers (hung): the later start gives up after its patience, and says so.
TEST_F(SingleInstance, AHolderThatDoesNotAnswerIsReported) {
    const InstanceClaim first = ClaimInstance(folder_.string(), kPatience);
    ASSERT_EQ(first.outcome, Outcome::kFirst);
    const InstanceClaim second = ClaimInstance(folder_.string(), std::chrono::milliseconds(100));
    EXPECT_EQ(second.outcome, Outcome::kNoAnswer);
    EXPECT_EQ(second.text, "the Quillom that is running does not answer");
}

// A holder killed outright leaves its socket behind; the next claim finds the lock free, takes
// the socket's name over and answers on it.
TEST_F(SingleInstance, AHolderKilledOutrightDoesNotStopTheNextStart) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const InstanceClaim claim = ClaimInstance(folder_.string(), kPatience);
        if (claim.outcome == Outcome::kFirst) {
            raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not claim";
    ASSERT_TRUE(fs::is_socket(Socket())) << "the killed holder left no socket";

    InstanceClaim next = ClaimInstance(folder_.string(), kPatience);
    ASSERT_EQ(next.outcome, Outcome::kFirst) << next.text;
    EXPECT_EQ(next.text, "");
    LaterStart later = ClaimLater();
    EXPECT_TRUE(ServeUntilAsked(*next.first, later, "p"));
    EXPECT_EQ(later.Get().outcome, Outcome::kShown);
}

// The lock's folder must be a real folder of this user that nobody else can enter; otherwise
// the program runs without the lock, and the claim says why.
TEST_F(SingleInstance, OnlyAPrivateFolderOfTheUserHoldsTheLock) {
    const fs::path open_folder = folder_ / "open";
    fs::create_directory(open_folder);
    chmod(open_folder.c_str(), 0755);
    const fs::path file = folder_ / "file";
    std::ofstream(file).put('\n');
    const fs::path link = folder_ / "link";
    const fs::path private_folder = folder_ / "private";
    fs::create_directory(private_folder);
    chmod(private_folder.c_str(), 0700);
    fs::create_directory_symlink(private_folder, link);
    struct Case {
        fs::path folder;
        std::string problem;
    };
    // A private folder in a folder anyone may write to (without the sticky bit of /tmp).
    const fs::path shared = folder_ / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 0777);
    const fs::path replaceable = shared / "private";
    fs::create_directory(replaceable);
    chmod(replaceable.c_str(), 0700);
    std::vector<Case> cases = {
        {private_folder, ""},
        {replaceable, shared.string() + " lets other users replace " + replaceable.string()},
        {open_folder, open_folder.string() + " is open to other users"},
        {file, file.string() + " is not a folder"},
        {link, link.string() + " is not a folder"},
        {folder_ / "gone", (folder_ / "gone").string() + ": No such file or directory"},
    };
    if (geteuid() == 0) {
        const fs::path others = folder_ / "others";
        fs::create_directory(others);
        chmod(others.c_str(), 0700);
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
        cases.push_back({others, others.string() + " belongs to another user"});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(PrivateFolderProblem(c.folder.string()), c.problem) << c.folder;
        const InstanceClaim claim = ClaimInstance(c.folder.string(), kPatience);
        EXPECT_EQ(claim.outcome, c.problem.empty() ? Outcome::kFirst : Outcome::kNoPlace)
            << c.folder;
        EXPECT_EQ(claim.text, c.problem) << c.folder;
    }
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
        for (const auto& [name, value] : changes) {
            const char* old = std::getenv(name.c_str());
            old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            Set(name, value);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : old_) {
            Set(name, value);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

// The user's places, under the test's folder: the runtime folder, the temporary folder that
// holds quillom-UID, and the cache folder that holds quillom.
class InstancePlaces : public SingleInstance {
protected:
    fs::path Runtime() const { return folder_ / "run"; }
    fs::path Temp() const { return folder_ / "tmp" / ("quillom-" + std::to_string(geteuid())); }
    fs::path Cache() const { return folder_ / "cache" / "quillom"; }

    void SetUp() override {
        SingleInstance::SetUp();
        fs::create_directory(folder_ / "tmp");
        fs::create_directory(folder_ / "cache");
    }

    static void MakePrivate(const fs::path& folder) {
        fs::create_directory(folder);
        chmod(folder.c_str(), 0700);
    }
    static void WriteFile(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string ReadFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ScopedEnv Env(bool with_runtime = true) const {
        return ScopedEnv(
            {{"XDG_RUNTIME_DIR",
              with_runtime ? std::optional<std::string>(Runtime().string()) : std::nullopt},
             {"TMPDIR", (folder_ / "tmp").string()},
             {"XDG_CACHE_HOME", (folder_ / "cache").string()}});
    }
};

TEST_F(InstancePlaces, ThePlacesAreTheRuntimeTheTemporaryAndTheCacheFolders) {
    {
        const ScopedEnv env = Env();
        const std::vector<InstancePlace> places = UserInstancePlaces();
        ASSERT_EQ(places.size(), 3u);
        EXPECT_EQ(places[0].folder, Runtime().string());
        EXPECT_FALSE(places[0].ours) << "the session's folder is only used as it is";
        EXPECT_EQ(places[1].folder, Temp().string());
        EXPECT_TRUE(places[1].ours);
        EXPECT_EQ(places[2].folder, Cache().string());
        EXPECT_TRUE(places[2].ours);
    }
    // Names that are no full paths are not used; the cache then sits in the home folder.
    const ScopedEnv env({{"XDG_RUNTIME_DIR", "run"},
                         {"TMPDIR", std::nullopt},
                         {"XDG_CACHE_HOME", ""},
                         {"HOME", "/home/someone"}});
    const std::vector<InstancePlace> places = UserInstancePlaces();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].folder, "/tmp/quillom-" + std::to_string(geteuid()));
    EXPECT_EQ(places[1].folder, "/home/someone/.cache/quillom");
}

// Whatever state the folders are in, and however they change between two starts, the second
// start finds the first and brings its window up: never two windows on one pad.
TEST_F(InstancePlaces, TwoStartsGiveOneWindowWhateverTheFolders) {
    const std::string uid = std::to_string(geteuid());
    struct Case {
        std::string name;
        std::function<void()> before;  // the folders at the first start
        std::function<void()> between; // what changes before the second
        fs::path holder;               // where the first start holds the lock
        std::function<void()> check;   // what must hold afterwards
        bool with_runtime = true;
    };
    const fs::path target = folder_ / "target";
    const auto nothing = [] {};
    std::vector<Case> cases = {
        {"a private runtime folder", [&] { MakePrivate(Runtime()); }, nothing, Runtime(), nothing},
        {"no runtime folder named", nothing, nothing, Temp(), nothing, false},
        {"the runtime folder missing, made between the starts", nothing,
         [&] { MakePrivate(Runtime()); }, Temp(), nothing},
        {"the runtime folder open to others",
         [&] {
             fs::create_directory(Runtime());
             chmod(Runtime().c_str(), 0755);
         },
         nothing, Temp(), nothing},
        {"the runtime folder opened to others between the starts", [&] { MakePrivate(Runtime()); },
         [&] { chmod(Runtime().c_str(), 0755); }, Runtime(), nothing},
        {"the runtime folder is a file", [&] { WriteFile(Runtime(), "x"); }, nothing, Temp(),
         nothing},
        {"the runtime folder is a link to a private folder",
         [&] {
             MakePrivate(target);
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
             }
             fs::create_directory_symlink(target, Runtime());
         },
         nothing, Temp(), [&] { EXPECT_TRUE(fs::is_empty(target)); }},
        {"the lock is a link to a file",
         [&] {
             MakePrivate(Runtime());
             WriteFile(target, "mine");
             fs::create_symlink(target, Runtime() / "quillom.lock");
         },
         nothing, Runtime(),
         [&] {
             EXPECT_EQ(ReadFile(target), "mine");
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Runtime() / "quillom.lock")));
         }},
        {"the lock is a link to nowhere",
         [&] {
             MakePrivate(Runtime());
             fs::create_symlink(folder_ / "nowhere", Runtime() / "quillom.lock");
         },
         nothing, Runtime(), [&] { EXPECT_FALSE(fs::exists(folder_ / "nowhere")); }},
        {"the lock is a pipe",
         [&] {
             MakePrivate(Runtime());
             ASSERT_EQ(mkfifo((Runtime() / "quillom.lock").c_str(), 0600), 0);
         },
         nothing, Runtime(), nothing},
        {"the lock is an empty folder",
         [&] {
             MakePrivate(Runtime());
             fs::create_directory(Runtime() / "quillom.lock");
         },
         nothing, Runtime(), nothing},
        {"the lock is a folder with something in it",
         [&] {
             MakePrivate(Runtime());
             fs::create_directory(Runtime() / "quillom.lock");
             WriteFile(Runtime() / "quillom.lock" / "kept", "kept");
         },
         nothing, Temp(),
         [&] { EXPECT_EQ(ReadFile(Runtime() / "quillom.lock" / "kept"), "kept"); }},
        {"the socket's name is taken by an empty folder",
         [&] {
             MakePrivate(Runtime());
             fs::create_directory(Runtime() / "quillom.socket");
         },
         nothing, Runtime(), nothing},
        {"the temporary place taken by a file", [&] { WriteFile(Temp(), "squat"); }, nothing,
         Cache(), [&] { EXPECT_EQ(ReadFile(Temp()), "squat"); }, false},
        {"the temporary place ours but open to others",
         [&] {
             fs::create_directory(Temp());
             chmod(Temp().c_str(), 0755);
         },
         nothing, Temp(),
         [&] { EXPECT_EQ(fs::status(Temp()).permissions(), fs::perms::owner_all); }, false},
        {"the temporary place a link of ours",
         [&] { fs::create_directory_symlink(target, Temp()); }, nothing, Temp(),
         [&] { EXPECT_FALSE(fs::is_symlink(Temp())); }, false},
    };
    if (geteuid() == 0) {
        cases.push_back({"the temporary place made first by another user",
                         [&] {
                             MakePrivate(Temp());
                             ASSERT_EQ(chown(Temp().c_str(), 65534, 65534), 0);
                         },
                         nothing, Cache(), [&] { EXPECT_TRUE(fs::is_empty(Temp())); }, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& made : {Runtime(), Temp(), Cache(), target}) {
            fs::remove_all(made);
        }
        const ScopedEnv env = Env(c.with_runtime);
        c.before();
        InstanceClaim first = ClaimInstance(UserInstancePlaces(), kPatience);
        ASSERT_EQ(first.outcome, Outcome::kFirst) << first.text;
        EXPECT_EQ(first.text, "");
        EXPECT_TRUE(fs::is_socket(c.holder / "quillom.socket")) << "not held in " << c.holder;
        EXPECT_TRUE(PrivateFolderProblem(c.holder.string()).empty() ||
                    c.holder == Runtime()); // opened to others after the first start
        c.between();
        LaterStart later([] { return ClaimInstance(UserInstancePlaces(), kPatience); });
        EXPECT_TRUE(ServeUntilAsked(*first.first, later, "p"));
        const InstanceClaim second = later.Get();
        EXPECT_EQ(second.outcome, Outcome::kShown) << second.text;
        first.first.reset();
        c.check();
    }
}

// Without any place that can hold the lock, each start runs without it and says why, naming
// every place it tried.
TEST_F(InstancePlaces, WithNoPrivatePlaceTheStartsSayWhy) {
    const ScopedEnv env = Env();
    fs::create_directory(Runtime());
    chmod(Runtime().c_str(), 0755);
    WriteFile(Temp(), "squat");
    WriteFile(Cache(), "squat");
    for (int start = 0; start < 2; ++start) {
        const InstanceClaim claim = ClaimInstance(UserInstancePlaces(), kPatience);
        EXPECT_EQ(claim.outcome, Outcome::kNoPlace);
        EXPECT_EQ(claim.text, Runtime().string() + " is open to other users; " + Temp().string() +
                                  " is not a folder; " + Cache().string() + " is not a folder");
    }
}

// Silent connections from the user's own processes cost the holder nothing: serving never
// waits on them, a real later start among them is answered at once, and each is dropped when
// its time runs out or when too many wait. The clock is the test's.
TEST_F(SingleInstance, SilentConnectionsNeverHoldUpTheHolderNorALaterStart) {
    InstanceClaim first = ClaimInstance(folder_.string(), kPatience);
    ASSERT_EQ(first.outcome, Outcome::kFirst) << first.text;
    FirstInstance& holder = *first.first;
    const auto connect_to_socket = [this] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        return fd;
    };
    // Whether the holder has let go of the connection, unanswered: its end then reads as closed,
    // or as reset where some of what it sent was left unread.
    const auto dropped = [](int fd) {
        char byte = 0;
        const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    };
    const steady_clock::time_point start = steady_clock::time_point() + std::chrono::hours(1);

    // Too long to be a request: dropped as soon as it is read.
    const int chatty = connect_to_socket();
    ASSERT_EQ(write(chatty, "showing\n", 8), 8);
    // Then more silent ones than may wait, half of them with the start of a request.
    std::vector<int> silent;
    for (size_t i = 0; i < FirstInstance::kMaxWaiting + 4; ++i) {
        silent.push_back(connect_to_socket());
        if (i % 2 == 1) {
            ASSERT_EQ(write(silent.back(), "sh", 2), 2);
        }
    }
    ASSERT_TRUE(RequestWaiting(holder));
    // Serving waits on none of them. Only measured, never waited on: a holder that gave each
    // silent connection even a second of its thread would take sixteen here, where this bound
    // leaves room for any busy machine.
    const steady_clock::time_point served_from = steady_clock::now();
    EXPECT_FALSE(holder.TakeRequest("p", start));
    EXPECT_LT(steady_clock::now() - served_from, std::chrono::seconds(8));
    EXPECT_TRUE(dropped(chatty));
    close(chatty);
    for (size_t i = 0; i < silent.size(); ++i) {
        EXPECT_EQ(dropped(silent[i]), i < 4) << "connection " << i;
    }

    // A real later start among them is answered in the serving that reads its request.
    LaterStart later = ClaimLater();
    EXPECT_TRUE(
        ServeUntilAsked(holder, later, "/p/warrior.txt", start + std::chrono::milliseconds(500)));
    const InstanceClaim second = later.Get();
    EXPECT_EQ(second.outcome, Outcome::kShown) << second.text;
    EXPECT_EQ(second.text, "/p/warrior.txt");
    // It took the place of the one that waited longest.
    EXPECT_TRUE(dropped(silent[4]));

    // Just before their time runs out they still wait, and the window is woken for it...
    EXPECT_FALSE(
        holder.TakeRequest("p", start + FirstInstance::kRequestTime - std::chrono::nanoseconds(1)));
    EXPECT_FALSE(dropped(silent[5]));
    EXPECT_TRUE(RequestWaiting(holder)) << "nothing wakes the window when their time runs out";
    // ...and then they are let go, and nothing is left to serve.
    EXPECT_FALSE(holder.TakeRequest("p", start + FirstInstance::kRequestTime));
    for (const int fd : silent) {
        EXPECT_TRUE(dropped(fd));
        close(fd);
    }
    pollfd p{holder.RequestFd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
}

} // namespace
} // namespace quillom
