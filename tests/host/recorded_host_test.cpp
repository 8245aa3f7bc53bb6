// SPDX-License-Identifier: GPL-3.0-or-later
// The host the program sends through, on the simulated host: its one record of what is down
// (what the program's end and the guard of a program ended outright let go of), the close of
// its output, and what the window's rest logic reads from it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/recorded_host.h"
#include "host/sim/sim_host.h"

namespace quillom {
namespace {

void Key(Host& h, uint8_t vk, bool up) {
    h.keybd_event(vk, 0, up ? kKeyEventKeyUp : 0, 0);
}

struct RecordCase {
    std::string name;
    std::function<void(Host&)> send;
    // What ReleaseAllDown sends afterwards.
    std::vector<HostEvent> released;
};

TEST(RecordedHost, ReleasesExactlyWhatIsStillDown) {
    const std::vector<RecordCase> cases = {
        {"nothing sent", [](Host&) {}, {}},
        {"a key pressed and let go (an auto tap)",
         [](Host& h) {
             Key(h, 49, false);
             Key(h, 49, true);
         },
         {}},
        {"keys across the whole range, released in ascending order",
         [](Host& h) {
             for (uint8_t vk : {255, 64, 16, 63, 0, 128}) {
                 Key(h, vk, false);
             }
         },
         {HostEvent::KeyUp(0), HostEvent::KeyUp(16), HostEvent::KeyUp(63), HostEvent::KeyUp(64),
          HostEvent::KeyUp(128), HostEvent::KeyUp(255)}},
        {"a key pressed twice (two buttons bound to it) is up after one key-up, as the system "
         "sees it",
         [](Host& h) {
             Key(h, 87, false);
             Key(h, 87, false);
             Key(h, 87, true);
             Key(h, 65, false);
         },
         {HostEvent::KeyUp(65)}},
        {"a key-up of a key never pressed changes nothing", [](Host& h) { Key(h, 50, true); }, {}},
        {"mouse buttons, keys first",
         [](Host& h) {
             h.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
             h.mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
             Key(h, 16, false);
         },
         {HostEvent::KeyUp(16), HostEvent::Mouse(kMouseEventLeftUp),
          HostEvent::Mouse(kMouseEventRightUp)}},
        {"a down and an up in one call leave the button up; moves change nothing",
         [](Host& h) {
             h.mouse_event(kMouseEventLeftDown | kMouseEventLeftUp, 0, 0, 0, 0);
             h.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
             h.mouse_event(kMouseEventMove, 5, -3, 0, 0);
         },
         {HostEvent::Mouse(kMouseEventRightUp)}},
        {"a button let go is not let go again",
         [](Host& h) {
             h.mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
             h.mouse_event(kMouseEventLeftUp, 0, 0, 0, 0);
         },
         {}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record kept by the host itself, and one kept by its creator (the guard's shared
        // memory): the same, and in the creator's case the creator's memory is the record.
        for (const bool creators : {false, true}) {
            SCOPED_TRACE(creators ? "the creator's record" : "a record of its own");
            SimHost sim;
            HeldOutputs kept;
            RecordedHost host(sim, creators ? &kept : nullptr);
            c.send(host);
            EXPECT_EQ(&host.Held() == &kept, creators);
            EXPECT_EQ(host.Held().Empty(), c.released.empty());
            sim.ClearLog();
            host.ReleaseAllDown();
            EXPECT_EQ(sim.Log(), c.released);
            EXPECT_TRUE(host.Held().Empty());
            // Nothing is let go twice.
            sim.ClearLog();
            host.ReleaseAllDown();
            EXPECT_EQ(sim.Log(), std::vector<HostEvent>{});
        }
    }
}

// A system that, as the Linux host does, keeps a batch's outputs back until the batch ends:
// only then do they reach `system`.
class BatchingSystem final : public Host {
public:
    explicit BatchingSystem(SimHost& system) : system_(system) {}
    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return system_.joyGetPos(id, info); }
    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        return system_.joyGetPosEx(id, info);
    }
    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        Send([=, this] { system_.keybd_event(vk, scan, flags, extra); });
    }
    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        Send([=, this] { system_.mouse_event(flags, dx, dy, data, extra); });
    }
    bool SetCursorPos(int32_t x, int32_t y) override {
        Send([=, this] { system_.SetCursorPos(x, y); });
        return true;
    }
    bool GetCursorPos(Point& p) override { return system_.GetCursorPos(p); }
    bool GetClipCursor(Rect& r) override { return system_.GetClipCursor(r); }
    std::string ForegroundTitle() override { return system_.ForegroundTitle(); }
    void SetBatching(bool batching) override {
        batching_ = batching;
        if (!batching_) {
            for (const std::function<void()>& send : std::exchange(waiting_, {})) {
                send();
            }
        }
    }
    bool Batching() const override { return batching_; }

private:
    void Send(std::function<void()> send) {
        if (batching_) {
            waiting_.push_back(std::move(send));
        } else {
            send();
        }
    }
    SimHost& system_;
    bool batching_ = false;
    std::vector<std::function<void()>> waiting_;
};

// At the moment each event reaches the system, the record already shows a press and still
// shows a release: a program ended right there leaves nothing down that the guard misses. So it
// is when the system keeps a stage's outputs back until the stage ends, and the program's own
// end, cut short in the middle of its release, leaves the record whole too.
TEST(RecordedHost, APressIsRecordedBeforeItGoesOutAReleaseAfter) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "within a batch" : "unbatched");
        SimHost system;
        BatchingSystem batching(system);
        HeldOutputs held;
        RecordedHost host(batching, &held);
        const OutputBatch batch(host, batched);
        struct Seen {
            bool key = false;
            bool left = false;
            bool right = false;
        };
        std::vector<Seen> seen;
        system.SetSink([&](const HostEvent&) {
            seen.push_back({held.KeyDown(49), held.ButtonDown(MouseButton::kLeft),
                            held.ButtonDown(MouseButton::kRight)});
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
        EXPECT_TRUE(held.Empty());

        host.keybd_event(49, 0, 0, 0);
        host.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
        seen.clear();
        host.ReleaseAllDown();
        // Within a batch, the presses held back go out first.
        ASSERT_EQ(seen.size(), batched ? 4u : 2u);
        seen.erase(seen.begin(), seen.end() - 2);
        EXPECT_TRUE(seen[0].key && seen[0].right) << "key-up";
        EXPECT_TRUE(seen[1].key && seen[1].right) << "right button up";
        EXPECT_TRUE(held.Empty());
    }
}

TEST(RecordedHost, OnceClosedNothingGoesOutAndTheRecordStays) {
    SimHost sim;
    RecordedHost host(sim);
    Key(host, 49, false);
    host.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
    host.Close();
    EXPECT_TRUE(host.Closed());
    Key(host, 50, false);
    Key(host, 49, true);
    host.mouse_event(kMouseEventLeftDown | kMouseEventRightUp, 0, 0, 0, 0);
    EXPECT_FALSE(host.SetCursorPos(3, 4));
    host.ReleaseAllDown();
    EXPECT_EQ(sim.Log(), (std::vector<HostEvent>{HostEvent::KeyDown(49),
                                                 HostEvent::Mouse(kMouseEventRightDown)}));
    EXPECT_TRUE(host.Held().KeyDown(49));
    EXPECT_FALSE(host.Held().KeyDown(50));
    EXPECT_FALSE(host.Held().ButtonDown(MouseButton::kLeft));
    EXPECT_TRUE(host.Held().ButtonDown(MouseButton::kRight));
    // Reads still pass.
    Point p;
    EXPECT_TRUE(host.GetCursorPos(p));
    EXPECT_EQ(p.x, 0);
}

// The window's rest logic: a tick that sent nothing (no output counted) and a pad that still
// answers may sleep.
TEST(RecordedHost, CountsOutputsAndFollowsThePadsAnswers) {
    SimHost sim;
    sim.PlugPad(0, RestingPadReading());
    RecordedHost host(sim);
    EXPECT_FALSE(host.LastReadAnswered()) << "before any read";

    struct Step {
        std::string name;
        std::function<void()> run;
        uint64_t outputs;
        bool answered;
    };
    JoyInfoEx sample;
    JoyInfo scratch;
    Point p;
    Rect r;
    const std::vector<Step> steps = {
        {"a read of the pad", [&] { host.joyGetPosEx(0, sample); }, 0, true},
        {"a read of an empty id", [&] { host.joyGetPosEx(1, sample); }, 0, false},
        {"the presence test does not count as a read", [&] { host.joyGetPos(0, scratch); }, 0,
         false},
        {"the pad again", [&] { host.joyGetPosEx(0, sample); }, 0, true},
        {"a key", [&] { Key(host, 65, false); }, 1, true},
        {"a mouse move", [&] { host.mouse_event(kMouseEventMove, 1, 1, 0, 0); }, 2, true},
        {"a placed cursor", [&] { host.SetCursorPos(5, 5); }, 3, true},
        {"questions to the system",
         [&] {
             host.GetCursorPos(p);
             host.GetClipCursor(r);
             (void)host.ForegroundTitle();
             (void)host.PadWakeDescriptor(0);
         },
         3, true},
        {"the release of what is down", [&] { host.ReleaseAllDown(); }, 3, true},
        {"once closed",
         [&] {
             host.Close();
             Key(host, 66, false);
             host.SetCursorPos(6, 6);
         },
         3, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(host.Outputs(), step.outputs);
        EXPECT_EQ(host.LastReadAnswered(), step.answered);
    }
    EXPECT_EQ(sim.PadReads(), 3u);
}

} // namespace
} // namespace quillom
