// SPDX-License-Identifier: GPL-3.0-or-later
// The window's end and the record of what is down that its creator hands it: the end lets go
// of what the engine holds, then of whatever the record still shows, so that a key the engine
// lost track of comes up too; nothing leaves after the end.
#include <gtest/gtest.h>

#include <vector>

#include "form_fixture.h"
#include "host/sim/sim_host.h"

namespace quillom {
namespace {

using test::FormTest;

class ProgramEnd : public FormTest {};

// Button 1's key goes down and the engine loses track of it (its latch cleared, as a rebinding
// or a missed release could leave it), and likewise the left click. The end lets go of what
// the engine still knows, in its order, then of the lost key and button.
TEST_F(ProgramEnd, LetsGoOfWhatTheEngineLostTrackOf) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwXpos = 49151;      // move stick right: the follow key
    host.PadReading(0).dwButtons = 0b10011; // buttons 1, 2 and 5 (the left click)
    form->FireTimer(MainForm::TimerId::kMainTick);
    form->FireTimer(MainForm::TimerId::kHolds);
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
    // The record was the one its creator handed over: emptied, and closed after the releases.
    EXPECT_TRUE(output.Held().Empty());
    EXPECT_TRUE(output.Closed());
}

// When the engine knew everything, the record adds nothing: no key goes up twice.
TEST_F(ProgramEnd, AddsNothingWhenTheEngineKnewItAll) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwButtons = 0b110001; // buttons 1, 5 and 6: a key and both clicks
    form->FireTimer(MainForm::TimerId::kMainTick);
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
