// SPDX-License-Identifier: GPL-3.0-or-later
// The pads' device nodes the host sleeps on, with SDL's virtual pads given stand-in nodes.
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "virtual_pad.h"

namespace quillom {
namespace {

using test::FakeNodes;
using test::LinuxHostPads;
using test::VirtualPad;

// A FIFO standing in for a pad's device node, with the test holding its write end, as the
// kernel does while the pad is there.
class FakeNode {
public:
    explicit FakeNode(const VirtualPad& pad, const char* name) {
        path_ = ::testing::TempDir() + name + std::to_string(::getpid());
        ::unlink(path_.c_str());
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        writer_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        FakeNodes()[pad.Joystick()] = path_;
    }
    ~FakeNode() {
        Hangup();
        ::unlink(path_.c_str());
    }
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;

    // The pad reports.
    void Report() { EXPECT_EQ(::write(writer_, "r", 1), 1); }
    // The pad is gone: the node's last writer closes.
    void Hangup() {
        if (writer_ >= 0) {
            ::close(writer_);
            writer_ = -1;
        }
    }
    ino_t Inode() const {
        struct stat st {};
        ::stat(path_.c_str(), &st);
        return st.st_ino;
    }

private:
    std::string path_;
    int writer_ = -1;
};

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

ino_t InodeOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_ino;
}

TEST_F(LinuxHostPads, APadsNodeWakesUntilItEnds) {
    VirtualPad& pad = Attach();
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    // SDL's virtual pads have no node: they are polled.
    EXPECT_EQ(host_->PadWakeDescriptor(0), -1);
    EXPECT_FALSE(host_->DrainPadWake(0));

    FakeNode node(pad, "pad-node-");
    const int fd = host_->PadWakeDescriptor(0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(host_->PadWakeDescriptor(0), fd) << "opened again";
    EXPECT_EQ(InodeOf(fd), node.Inode());
    EXPECT_EQ(host_->PadWakeDescriptor(1), -1) << "no pad there";
    EXPECT_FALSE(Readable(fd));
    // Each report wakes whoever waits on it, and the drain reads it all away.
    node.Report();
    node.Report();
    EXPECT_TRUE(Readable(fd));
    EXPECT_TRUE(host_->DrainPadWake(0));
    EXPECT_FALSE(Readable(fd));
    // More than one read takes is read away whole too.
    for (int i = 0; i < 2500; ++i) {
        node.Report();
    }
    EXPECT_TRUE(host_->DrainPadWake(0));
    EXPECT_FALSE(Readable(fd));
    // The end of the node wakes too; the drain tells, and the node is closed.
    node.Hangup();
    EXPECT_TRUE(Readable(fd));
    EXPECT_FALSE(host_->DrainPadWake(0));
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open";
}

TEST_F(LinuxHostPads, AnotherPadAtTheIdGetsItsOwnNode) {
    VirtualPad& first = Attach();
    FakeNode first_node(first, "first-node-");
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    ASSERT_GE(host_->PadWakeDescriptor(0), 0);

    first.Detach();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyErrUnplugged);
    EXPECT_FALSE(host_->DrainPadWake(0)) << "the old pad's node is kept";
    VirtualPad& second = Attach();
    FakeNode second_node(second, "second-node-");
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    const int fd = host_->PadWakeDescriptor(0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(InodeOf(fd), second_node.Inode());
}

} // namespace
} // namespace quillom
