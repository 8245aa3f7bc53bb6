// SPDX-License-Identifier: GPL-3.0-or-later
// One program per user, in-process: the first claim holds the lock and answers on a socket only
// the user can reach; a later claim is answered with the first's profile; a holder killed
// outright leaves nothing that stops the next claim; a folder other users can reach is refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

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
        char byte = 0;
        EXPECT_EQ(read(fd, &byte, 1), 0) << "an answer to a stranger's request";
        close(fd);
    }

    auto later = std::async(std::launch::async,
                            [this] { return ClaimInstance(folder_.string(), kPatience); });
    ASSERT_TRUE(RequestWaiting(*first.first));
    EXPECT_TRUE(first.first->TakeRequest("/p/战士 warrior.txt"));
    const InstanceClaim second = later.get();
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
    auto later = std::async(std::launch::async,
                            [this] { return ClaimInstance(folder_.string(), kPatience); });
    ASSERT_TRUE(RequestWaiting(*next.first));
    EXPECT_TRUE(next.first->TakeRequest("p"));
    EXPECT_EQ(later.get().outcome, Outcome::kShown);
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
    std::vector<Case> cases = {
        {private_folder, ""},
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

} // namespace
} // namespace quillom
