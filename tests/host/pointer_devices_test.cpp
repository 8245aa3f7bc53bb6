// SPDX-License-Identifier: GPL-3.0-or-later
// How the host moves the cursor, as the pointer devices' probe chose it, against a real X
// server (a private Xvfb) whose pointer acceleration would show.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <X11/Xlib.h>

#include "host/linux/linux_host.h"
#include "host/linux/pointer_devices.h"
#include "linux_host_fixture.h"
#include "x_witness.h"

namespace quillom {
namespace {

using test::kScreenWidth;
using test::OpenHost;

// Xvfb has an XTest pointer, unaccelerated, beside its own: relative moves go out as relative
// XTest motion there, and the cursor is placed by a warp.
TEST(PointerDevices, XvfbsPointers) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const PointerDevices pointers = QueryPointerDevices(display);
    EXPECT_TRUE(pointers.known);
    EXPECT_GE(pointers.xtest, 0);
    EXPECT_TRUE(pointers.others);
    EXPECT_TRUE(XTestMotionIsUnscaled(display, pointers));
    EXPECT_FALSE(XTestMotionIsUnscaled(display, PointerDevices{true, -1, true}));
    XCloseDisplay(display);
}

// Relative moves, both ways the host can send them, land exactly (dx, dy) away. The server's
// acceleration is left at its default (2x beyond 4 pixels), which would show.
class LinuxHostMoves : public ::testing::TestWithParam<bool> {};

TEST_P(LinuxHostMoves, RelativeMovesArriveUnscaled) {
    LinuxHostOptions options;
    options.relative_motion = GetParam();
    std::unique_ptr<Host> host = OpenHost(options);
    test::XWitness witness(host.get());
    int num = 0;
    int den = 0;
    int threshold = 0;
    XGetPointerControl(witness.display(), &num, &den, &threshold);
    ASSERT_GT(num, den);

    host->SetCursorPos(640, 512);
    int x = 640;
    int y = 512;
    const std::pair<int, int> moves[] = {{1, 0},   {0, -1},  {50, -30}, {-200, 150}, {7, 7},
                                         {120, 0}, {120, 0}, {120, 0},  {-3, 90},    {0, 0}};
    for (const auto& [dx, dy] : moves) {
        host->mouse_event(kMouseEventMove, dx, dy, 0, 0);
        x += dx;
        y += dy;
        const test::XWitness::PointerState s = witness.Pointer();
        EXPECT_EQ(s.x, x) << dx << "," << dy;
        EXPECT_EQ(s.y, y) << dx << "," << dy;
    }
    // At the edge the cursor stops, as a mouse's would.
    host->mouse_event(kMouseEventMove, 100000, -100000, 0, 0);
    const test::XWitness::PointerState s = witness.Pointer();
    EXPECT_EQ(s.x, kScreenWidth - 1);
    EXPECT_EQ(s.y, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, LinuxHostMoves, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RelativeMotion" : "AbsoluteFromCursor";
                         });

} // namespace
} // namespace quillom
