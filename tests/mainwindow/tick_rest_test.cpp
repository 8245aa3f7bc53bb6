// SPDX-License-Identifier: GPL-3.0-or-later
// The ticks' sleep on the pad's reports: a report that changes nothing the stages act on, nor
// anything the window shows, is taken without waking them; and where the pad's wake descriptor
// is not what the pad is read from (Windows' raw input beside XInput and DirectInput), quiet
// ticks keep running after a report until the host says it has settled.
#include <QColor>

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
    void Tick() { form->FireTimer(MainForm::TimerId::kMainTick); }
    void Holds() { form->FireTimer(MainForm::TimerId::kHolds); }
    // A quiet main tick and holds expiry, after which the ticks may sleep.
    void Quiet() {
        Tick();
        Holds();
        Tick();
    }
};

// Each report moves the pad's reading to `reading`; whether the ticks slept through it.
struct ReportCase {
    const char* what;
    std::function<void(JoyInfoEx&)> change;
    bool simulation_on;
    bool sleeps_on;
};

TEST_F(TickRestTest, AReportTheStagesWouldNotActOnLeavesThemAsleep) {
    const ReportCase cases[] = {
        {"a resting stick wandering by two units", [](JoyInfoEx& p) { p.dwXpos += 2; }, true, true},
        {"the aim stick wandering back by one", [](JoyInfoEx& p) { p.dwRpos -= 1; }, true, true},
        {"the same reading again", [](JoyInfoEx&) {}, true, true},
        {"a button pressed", [](JoyInfoEx& p) { p.dwButtons = 1; }, true, false},
        {"the move stick pushed", [](JoyInfoEx& p) { p.dwXpos = 49151; }, true, false},
        // Output off: the stages send nothing, but the trigger's lamp lights.
        {"a trigger pulled with output off", [](JoyInfoEx& p) { p.dwVpos = 40000; }, false, false},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.PadReading(0) = RestingPadReading();
        state.SimulateAlways = c.simulation_on;
        state.SimulationOn = c.simulation_on;
        Quiet();
        Quiet();
        ASSERT_TRUE(form->Asleep());
        const uint64_t outputs = output.Outputs();
        const uint64_t reads = host.PadReads();

        c.change(host.PadReading(0));
        form->PadReported();
        EXPECT_EQ(form->Asleep(), c.sleeps_on);
        EXPECT_GT(host.PadReads(), reads) << "the report was not read";
        if (c.sleeps_on) {
            EXPECT_EQ(output.Outputs(), outputs);
            EXPECT_EQ(state.Sample.dwXpos, host.PadReading(0).dwXpos)
                << "the state did not take the new sample";
            EXPECT_EQ(state.Sample.dwRpos, host.PadReading(0).dwRpos);
        } else if (c.simulation_on) {
            EXPECT_GT(output.Outputs(), outputs) << "the woken tick did not run at once";
        } else {
            EXPECT_EQ(Get<Lamp>("LabKS3")->BackColour(), QColor(0, 255, 0))
                << "the trigger's lamp is not lit";
        }
        // Back to rest for the next case, asleep again.
        host.PadReading(0) = RestingPadReading();
        for (int i = 0; i < 3; ++i) {
            Quiet();
        }
    }
}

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
