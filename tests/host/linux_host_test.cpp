// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux host itself against a real X server (a private Xvfb): how it opens, and the cursor
// and the mouse buttons it sends through XTest. Each job it shares the connection with is tested
// beside its own file: x_errors_test, x_keymap_test, pointer_devices_test, window_titles_test,
// pad_wake_nodes_test; the pads it reads through SDL in sdl_pads_test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <X11/Xlib.h>

#include "host/linux/linux_host.h"
#include "host/platform_host.h"
#include "linux_host_fixture.h"
#include "x_witness.h"

namespace quillom {
namespace {

using test::kScreenHeight;
using test::kScreenWidth;
using LinuxHostCursor = test::LinuxHostTest;

// --- no display -------------------------------------------------------------------------------

TEST(LinuxHostOpen, NoDisplayGivesAReasonNotACrash) {
    std::string error;
    LinuxHostOptions options;
    options.display = ":32765";
    EXPECT_EQ(OpenLinuxHost(error, options), nullptr);
    EXPECT_NE(error.find("\":32765\""), std::string::npos) << error;

    const std::string saved = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    error.clear();
    EXPECT_EQ(OpenLinuxHost(error), nullptr);
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;

    // The platform's factory says the same on standard error and gives no host.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreatePlatformHost(), nullptr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("DISPLAY is not set"), std::string::npos) << printed;
    setenv("DISPLAY", saved.c_str(), 1);

    std::unique_ptr<Host> host = CreatePlatformHost();
    ASSERT_NE(host, nullptr);
    Rect r;
    EXPECT_TRUE(host->GetClipCursor(r));
    EXPECT_EQ(r.right, kScreenWidth);
}

// --- the cursor and mouse buttons -------------------------------------------------------------

TEST_F(LinuxHostCursor, CursorPlacementAndReading) {
    struct Case {
        int32_t x, y;
        int want_x, want_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {640, 512, 640, 512},
        {kScreenWidth - 1, kScreenHeight - 1, kScreenWidth - 1, kScreenHeight - 1},
        {5000, -7, kScreenWidth - 1, 0},
        // Beyond what X coordinates can carry: still the nearest edge, not a wrapped value.
        {70000, -70000, kScreenWidth - 1, 0},
        {-2147483647, 2147483647, 0, kScreenHeight - 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(host_->SetCursorPos(c.x, c.y));
        const test::XWitness::PointerState s = witness_.Pointer();
        EXPECT_EQ(s.x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(s.y, c.want_y) << c.x << "," << c.y;
    }
    XWarpPointer(witness_.display(), None, witness_.root(), 0, 0, 0, 0, 321, 123);
    XSync(witness_.display(), False);
    Point p;
    ASSERT_TRUE(host_->GetCursorPos(p));
    EXPECT_EQ(p.x, 321);
    EXPECT_EQ(p.y, 123);

    Rect r;
    ASSERT_TRUE(host_->GetClipCursor(r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, kScreenWidth);
    EXPECT_EQ(r.bottom, kScreenHeight);
}

// A stage's outputs wait until its batch ends, then leave together and in order; outside a
// batch each leaves at once. The witness is not told of the host here: its reads would make
// the host's connection send what waits.
TEST_F(LinuxHostCursor, BatchedOutputsLeaveWhenTheBatchEnds) {
    witness_.Follow(nullptr);
    // The server keeps no order between two connections' requests: what the host has sent is
    // awaited as the events it makes on a window over the whole screen; what it keeps back is
    // looked for at once.
    Display* d = witness_.display();
    XSetWindowAttributes attributes{};
    attributes.event_mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;
    const Window over = XCreateWindow(d, witness_.root(), 0, 0, kScreenWidth, kScreenHeight, 0, 0,
                                      InputOnly, CopyFromParent, CWEventMask, &attributes);
    XMapWindow(d, over);
    XWarpPointer(d, None, witness_.root(), 0, 0, 0, 0, 10, 10);
    XSync(d, True); // what came before is not awaited
    const auto await = [d](int type, int x, int y) {
        for (XEvent e; XNextEvent(d, &e) == 0;) {
            if (e.type == type &&
                (type != MotionNotify || (e.xmotion.x_root == x && e.xmotion.y_root == y))) {
                return;
            }
        }
    };
    host_->SetCursorPos(100, 100);
    await(MotionNotify, 100, 100); // unbatched, a placement leaves at once
    {
        const OutputBatch batch(*host_, true);
        EXPECT_TRUE(host_->Batching());
        host_->SetCursorPos(300, 200);
        host_->mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
        host_->SetCursorPos(400, 250);
        const test::XWitness::PointerState waiting = witness_.Pointer();
        EXPECT_EQ(waiting.x, 100) << "the placements wait for the batch's end";
        EXPECT_EQ(waiting.mask & Button1Mask, 0U) << "so does the press";
        {
            // A yield inside the stage lets out what waits, in order, and what is sent
            // meanwhile leaves at once.
            const OutputBatch unbatched(*host_, false);
            await(MotionNotify, 300, 200);
            await(ButtonPress, 0, 0);
            await(MotionNotify, 400, 250);
            host_->mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
            await(ButtonRelease, 0, 0);
        }
        EXPECT_TRUE(host_->Batching());
        host_->SetCursorPos(500, 300);
        EXPECT_EQ(witness_.Pointer().x, 400);
    }
    EXPECT_FALSE(host_->Batching());
    await(MotionNotify, 500, 300);
    XDestroyWindow(d, over);
    XSync(d, True);
}

TEST_F(LinuxHostCursor, ButtonMasksFollowDownAndUp) {
    struct Step {
        uint32_t flags;
        unsigned mask;
    };
    const Step steps[] = {
        {kMouseEventLeftDown, Button1Mask},  {kMouseEventRightDown, Button1Mask | Button3Mask},
        {kMouseEventLeftUp, Button3Mask},    {kMouseEventRightUp, 0},
        {kMouseEventRightDown, Button3Mask}, {kMouseEventRightUp, 0},
    };
    host_->SetCursorPos(200, 200);
    for (const Step& s : steps) {
        host_->mouse_event(s.flags, 0, 0, 0, 0);
        EXPECT_EQ(witness_.Pointer().mask & (Button1Mask | Button2Mask | Button3Mask), s.mask)
            << s.flags;
    }
    const test::XWitness::PointerState at = witness_.Pointer();
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 200);
}

} // namespace
} // namespace quillom
