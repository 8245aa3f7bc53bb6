// SPDX-License-Identifier: GPL-3.0-or-later
// Seldom-readable descriptors watched as one: each readable one runs its own handler, again
// while it stays readable, the event loop polls one descriptor for those the set takes, and a
// handler may unwatch itself and watch another (as the output guard's watch does when a new
// guard starts).
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/seldom_readable.h"

namespace quillom {
namespace {

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(fds_.data(), O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        for (const int fd : fds_) {
            ::close(fd);
        }
    }
    int Read() const { return fds_[0]; }
    void Write() const { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
    void Drain() const {
        char buffer[16];
        while (::read(fds_[0], buffer, sizeof buffer) > 0) {
        }
    }

private:
    std::array<int, 2> fds_{-1, -1};
};

// Readable descriptors are reported on the event loop's next round, not waited for.
void HandleWaiting() {
    QCoreApplication::processEvents();
}

TEST(SeldomReadable, EachReadableDescriptorRunsItsOwnHandlerUntilReadAway) {
    SeldomReadable watches;
    Pipe a, b;
    std::vector<std::string> ran;
    watches.Watch(a.Read(), [&] { ran.emplace_back("a"); });
    watches.Watch(b.Read(), [&] { ran.emplace_back("b"); });
    EXPECT_EQ(watches.Polled(), 1);

    HandleWaiting();
    EXPECT_TRUE(ran.empty());
    b.Write();
    HandleWaiting();
    EXPECT_EQ(ran, std::vector<std::string>{"b"});
    // Left readable, it is reported again; read away, no more.
    HandleWaiting();
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "b"}));
    b.Drain();
    HandleWaiting();
    EXPECT_EQ(ran.size(), 2U);
}

TEST(SeldomReadable, AHandlerMayUnwatchItselfAndWatchAnother) {
    SeldomReadable watches;
    Pipe first, second;
    int first_ran = 0;
    int second_ran = 0;
    int first_id = 0;
    int second_id = 0;
    first_id = watches.Watch(first.Read(), [&] {
        ++first_ran;
        watches.Unwatch(first_id);
        second_id = watches.Watch(second.Read(), [&] {
            ++second_ran;
            second.Drain();
        });
    });
    first.Write();
    HandleWaiting();
    HandleWaiting(); // still readable, but no longer watched
    EXPECT_EQ(first_ran, 1);
    second.Write();
    HandleWaiting();
    EXPECT_EQ(second_ran, 1);
    EXPECT_EQ(watches.Polled(), 1);
    // The last one unwatched, the event loop polls nothing for the set.
    watches.Unwatch(second_id);
    EXPECT_EQ(watches.Polled(), 0);
    second.Write();
    HandleWaiting();
    EXPECT_EQ(second_ran, 1);
}

// epoll takes no regular file; such a descriptor is watched on its own, and always readable.
// A negative one is not watched.
TEST(SeldomReadable, ADescriptorTheSetRefusesIsWatchedAlone) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    SeldomReadable watches;
    Pipe pipe;
    int file_ran = 0;
    int pipe_ran = 0;
    const int file_watch = watches.Watch(::fileno(file), [&] { ++file_ran; });
    watches.Watch(pipe.Read(), [&] { ++pipe_ran; });
    EXPECT_EQ(watches.Polled(), 2);
    // No descriptor at all (a guard or lock that could not make one) is not watched.
    EXPECT_EQ(watches.Watch(-1, [] { ADD_FAILURE() << "nothing to report"; }), 0);
    EXPECT_EQ(watches.Polled(), 2);
    HandleWaiting();
    EXPECT_EQ(file_ran, 1);
    EXPECT_EQ(pipe_ran, 0);
    watches.Unwatch(file_watch);
    EXPECT_EQ(watches.Polled(), 1);
    HandleWaiting();
    EXPECT_EQ(file_ran, 1);
    std::fclose(file);
}

} // namespace
} // namespace quillom
