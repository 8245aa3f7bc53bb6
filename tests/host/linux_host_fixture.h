// SPDX-License-Identifier: GPL-3.0-or-later
// What the Linux host's tests share: a private Xvfb for the whole test program, hosts opened on
// it, and a fixture with a host and the server's witness. The server is the witness: a test
// reads keys, buttons, the pointer and window properties through its own connection, never
// through the host.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/host.h"
#include "host/linux/linux_host.h"
#include "x_witness.h"

namespace quillom::test {

// The size of the private server's screen.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// A host on the private server, or nullptr with the reason as a test failure.
std::unique_ptr<Host> OpenHost(const LinuxHostOptions& options = {});

// A host on the private server and the witness of what it sent.
class LinuxHostTest : public ::testing::Test {
protected:
    std::unique_ptr<Host> host_ = OpenHost();
    XWitness witness_{host_.get()};
};

} // namespace quillom::test
