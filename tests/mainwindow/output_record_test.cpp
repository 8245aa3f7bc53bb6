// The output seam's record of what is down: it follows every key and mouse button event that
// leaves the program, and the program's end lets go of whatever it still shows, after the
// engine's own release, so that a key the engine lost track of comes up too.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "host/sim/sim_host.h"
#include "mainwindow/output_gate.h"

namespace quillom {
namespace {

using test::FormTest;

struct RecordCase {
    std::string name;
    std::function<void(Host&)> send;
    // What ReleaseAllDown sends afterwards.
    std::vector<HostEvent> released;
};

void Key(Host& h, uint8_t vk, bool up) {
    h.keybd_event(vk, 0, up ? kKeyEventKeyUp : 0, 0);
}

TEST(OutputRecord, ReleasesExactlyWhatIsStillDown) {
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
        SimHost sim;
        OutputGate gate(sim);
        c.send(gate);
        sim.ClearLog();
        gate.ReleaseAllDown();
        EXPECT_EQ(sim.Log(), c.released);
        // The record is empty afterwards.
        sim.ClearLog();
        gate.ReleaseAllDown();
        EXPECT_EQ(sim.Log(), std::vector<HostEvent>{});
    }
}

TEST(OutputRecord, AClosedGateSendsAndRecordsNothing) {
    SimHost sim;
    OutputGate gate(sim);
    Key(gate, 49, false);
    gate.Close();
    Key(gate, 50, false);
    gate.mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
    gate.ReleaseAllDown();
    EXPECT_EQ(sim.Log(), std::vector<HostEvent>{HostEvent::KeyDown(49)});
    EXPECT_TRUE(gate.Held().KeyDown(49));
    EXPECT_FALSE(gate.Held().KeyDown(50));
    EXPECT_FALSE(gate.Held().left);
}

class ProgramEnd : public FormTest {};

// Button 1's key goes down and the engine loses track of it (its latch cleared, as a rebinding
// or a missed release could leave it), and likewise the left click. The end lets go of what
// the engine still knows, in its order, then of the lost key and button.
TEST_F(ProgramEnd, LetsGoOfWhatTheEngineLostTrackOf) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwXpos = 49151;      // move stick right: the follow key
    host.PadReading(0).dwButtons = 0b10011; // buttons 1, 2 and 5 (the left click)
    form->FireTimer(MainForm::TimerId::TimerMain);
    form->FireTimer(MainForm::TimerId::TimerMouseKey);
    ASSERT_EQ(host.Log(),
              (std::vector<HostEvent>{HostEvent::Cursor(1010, 500), HostEvent::KeyDown(49),
                                      HostEvent::KeyDown(50), HostEvent::Mouse(kMouseEventLeftDown),
                                      HostEvent::KeyDown(87)}));
    state.Latched[1] = false;
    state.LeftClickHeld = false;
    host.ClearLog();

    boxes.answer_yes = true;
    ASSERT_TRUE(form->close());
    EXPECT_EQ(host.Log(),
              (std::vector<HostEvent>{HostEvent::KeyUp(50), HostEvent::KeyUp(87),
                                      HostEvent::KeyUp(49), HostEvent::Mouse(kMouseEventLeftUp)}));
}

// When the engine knew everything, the record adds nothing: no key goes up twice.
TEST_F(ProgramEnd, AddsNothingWhenTheEngineKnewItAll) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwButtons = 0b110001; // buttons 1, 5 and 6: a key and both clicks
    form->FireTimer(MainForm::TimerId::TimerMain);
    host.ClearLog();
    form->CloseWithoutQuestion();
    EXPECT_EQ(host.Log(),
              (std::vector<HostEvent>{HostEvent::KeyUp(49), HostEvent::Mouse(kMouseEventLeftUp),
                                      HostEvent::Mouse(kMouseEventRightUp)}));
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_TRUE(form->Ended());
}

} // namespace
} // namespace quillom
