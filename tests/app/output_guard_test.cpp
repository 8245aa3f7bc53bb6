// The record the guard of a program ended outright reads: whatever may be down on the system
// at any moment, the moment a key or button goes out included.
#include <gtest/gtest.h>

#include <vector>

#include "app/output_guard.h"
#include "host/sim/sim_host.h"

namespace quillom {
namespace {

// At the moment each event reaches the system, the record already shows a press and still
// shows a release: a program ended right there leaves nothing down that the guard misses.
TEST(RecordingHost, ThePressIsRecordedBeforeItGoesOutTheReleaseAfter) {
    SimHost system;
    HeldOutputs held;
    RecordingHost host(system, &held);
    struct Seen {
        bool key = false;
        bool left = false;
        bool right = false;
    };
    std::vector<Seen> seen;
    system.SetSink([&](const HostEvent&) {
        seen.push_back({held.KeyDown(49), held.left, held.right});
    });

    host.keybd_event(49, 0, 0, 0);
    host.keybd_event(49, 0, kKeyEventKeyUp, 0);
    host.mouse_event(kMouseEventLeftDown | kMouseEventRightDown, 0, 0, 0, 0);
    host.mouse_event(kMouseEventLeftUp | kMouseEventRightUp, 0, 0, 0, 0);
    host.mouse_event(kMouseEventLeftDown | kMouseEventLeftUp, 0, 0, 0, 0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].key) << "key-down";
    EXPECT_TRUE(seen[1].key) << "key-up";
    EXPECT_TRUE(seen[2].left && seen[2].right) << "buttons down";
    EXPECT_TRUE(seen[3].left && seen[3].right) << "buttons up";
    EXPECT_TRUE(seen[4].left) << "a click in one call";
    // Once everything went out, the record shows what is down: nothing.
    EXPECT_TRUE(held.Empty());
}

} // namespace
} // namespace quillom
