// SPDX-License-Identifier: GPL-3.0-or-later
// The private Xvfb each Linux host test program starts once, and the hosts opened on it.
#include "linux_host_fixture.h"

#include <string>

#include <SDL.h>

#include "xvfb_server.h"

namespace quillom::test {

namespace {

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server_.Start(
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", error))
            << error;
    }
    void TearDown() override {
        // The process is done with SDL: let it release what it keeps for the whole process,
        // so that the leak checker sees only our leaks.
        SDL_Quit();
        server_.Stop();
    }

private:
    XvfbServer server_;
};

[[maybe_unused]] ::testing::Environment* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

std::unique_ptr<Host> OpenHost(const LinuxHostOptions& options) {
    std::string error;
    std::unique_ptr<Host> host = OpenLinuxHost(error, options);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

} // namespace quillom::test
