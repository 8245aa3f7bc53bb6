// SPDX-License-Identifier: GPL-3.0-or-later
// The ticks' sleep where the pad's wake descriptor is not what the pad is read from (Windows'
// raw input beside XInput and DirectInput): after a report the readers may still give the old
// state for a while, so quiet ticks keep running until the host says the report has settled.
#include "form_fixture.h"

namespace quillom::test {
namespace {

class TickRestTest : public FormTest {
protected:
    void SetUp() override {
        host.PlugPad(0, RestingPadReading());
        host.SetPadNode(0, true);
        Start();
    }
    void Tick() { form->FireTimer(MainForm::TimerId::TimerMain); }
    void Holds() { form->FireTimer(MainForm::TimerId::TimerMouseKey); }
    // A quiet main tick and holds expiry, after which the ticks may sleep.
    void Quiet() {
        Tick();
        Holds();
        Tick();
    }
};

TEST_F(TickRestTest, QuietTicksKeepRunningWhileAReportSettles) {
    Quiet();
    ASSERT_TRUE(form->Asleep());

    // A report whose state the pad's readers do not give yet: the woken tick reads the old
    // sample and changes nothing, but the ticks stay awake.
    host.SetPadReportSettling(true);
    form->PadReported();
    EXPECT_FALSE(form->Asleep());
    Quiet();
    EXPECT_FALSE(form->Asleep());

    // The report's button arrives late and is taken; released, the state rests again.
    const uint64_t before = output.Outputs();
    host.PadReading(0).dwButtons = 1;
    Tick();
    EXPECT_GT(output.Outputs(), before) << "button 1's key did not go down";
    host.PadReading(0).dwButtons = 0;
    Quiet();
    EXPECT_FALSE(form->Asleep());

    // Settled: the next quiet ticks sleep.
    host.SetPadReportSettling(false);
    Quiet();
    EXPECT_TRUE(form->Asleep());
}

} // namespace
} // namespace quillom::test
