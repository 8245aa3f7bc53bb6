// SPDX-License-Identifier: GPL-3.0-or-later
// Pad selection: the list of pads at ids 0 to 3 with their ids as item data, the choice of the
// first or the current pad, and the trigger rests captured at selection.
#include <QComboBox>
#include <QTest>

#include "form_fixture.h"

namespace quillom::test {
namespace {

class PadSelection : public FormTest {
protected:
    QComboBox* Combo() { return Get<QComboBox>("ComboJoy"); }
    std::vector<std::pair<std::string, int>> Entries() {
        std::vector<std::pair<std::string, int>> e;
        for (int i = 0; i < Combo()->count(); ++i) {
            e.emplace_back(Combo()->itemText(i).toStdString(), Combo()->itemData(i).toInt());
        }
        return e;
    }
    static JoyInfoEx Triggers(uint32_t z, uint32_t u, uint32_t v) {
        JoyInfoEx r = RestingPadReading();
        r.dwZpos = z;
        r.dwUpos = u;
        r.dwVpos = v;
        return r;
    }
    using Entry = std::pair<std::string, int>;
};

TEST_F(PadSelection, PadsAtOneAndThreeListedAndTheFirstSelected) {
    host.PlugPad(1, Triggers(100, 200, 300));
    host.PlugPad(3, Triggers(400, 500, 600));
    host.PlugPad(4, RestingPadReading()); // never tried
    Start();
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"手柄2", 1}, {"手柄4", 3}}));
    EXPECT_EQ(Combo()->currentIndex(), 0);
    EXPECT_EQ(state.PadId, 1);
    EXPECT_EQ(state.Trigger1Rest, 200);
    EXPECT_EQ(state.Trigger2Rest, 300);

    // The user picks the second pad; detecting again keeps it and takes its rests afresh.
    Combo()->setCurrentIndex(1);
    emit Combo()->activated(1);
    EXPECT_EQ(state.PadId, 3);
    EXPECT_EQ(state.Trigger1Rest, 500);
    host.PadReading(3).dwUpos = 555;
    host.PadReading(3).dwVpos = 666;
    QTest::mouseClick(Get("Command3"), Qt::LeftButton);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"手柄2", 1}, {"手柄4", 3}}));
    EXPECT_EQ(Combo()->currentIndex(), 1);
    EXPECT_EQ(state.PadId, 3);
    EXPECT_EQ(state.Trigger1Rest, 555);
    EXPECT_EQ(state.Trigger2Rest, 666);
}

TEST_F(PadSelection, AnUnpluggedCurrentPadIsNotReplaced) {
    for (uint32_t id : {0u, 1u, 2u}) {
        host.PlugPad(id, RestingPadReading());
    }
    Start();
    form->PickPad(1);
    ASSERT_EQ(state.PadId, 1);
    host.UnplugPad(1);
    form->DetectPads();
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"手柄1", 0}, {"手柄3", 2}}));
    EXPECT_EQ(Combo()->currentIndex(), -1);
    EXPECT_EQ(state.PadId, 1);
    // Its polls fail and nothing is sent until it answers again.
    host.PadReading(1).dwButtons = 1;
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_TRUE(host.Log().empty());
    host.SetPadAttached(1, true);
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyDown(49)});
}

TEST_F(PadSelection, AnotherPadLetsGoOfWhatTheLastOneHeld) {
    host.PlugPad(0, RestingPadReading());
    host.PlugPad(1, RestingPadReading());
    Start();
    host.PadReading(0).dwButtons = 1;
    form->FireTimer(MainForm::TimerId::kMainTick);
    ASSERT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyDown(49)});
    // The pad already chosen, picked again or found again: nothing changes hands.
    form->PickPad(0);
    QTest::mouseClick(Get("Command3"), Qt::LeftButton);
    EXPECT_EQ(host.Log().size(), 1u);
    EXPECT_TRUE(state.Latched[1]);
    form->PickPad(1);
    EXPECT_EQ(host.Log().back(), HostEvent::KeyUp(49));
    EXPECT_FALSE(state.Latched[1]);
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.Log().size(), 2u);
}

TEST_F(PadSelection, NoPadLeavesTheListEmptyAndNothingSelected) {
    Start();
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_EQ(Combo()->currentIndex(), -1);
    EXPECT_EQ(state.PadId, kNoPad);
    const uint64_t reads = host.PadReads();
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.PadReads(), reads);
    // A pad plugged in later shows only after "重新检测".
    host.PlugPad(2, RestingPadReading());
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(state.PadId, kNoPad);
    QTest::mouseClick(Get("Command3"), Qt::LeftButton);
    EXPECT_EQ(state.PadId, 2);
}

TEST_F(PadSelection, ExtendedAxisTakesTriggerOneFromZ) {
    host.PlugPad(0, Triggers(1000, 2000, 3000));
    std::vector<std::string> lines = DefaultProfileLines();
    lines[46] = "#TRUE#";
    WriteProfile(lines);
    Start();
    EXPECT_EQ(state.Trigger1Rest, 1000);
    EXPECT_EQ(state.Trigger2Rest, 3000);
    // Unticking later does not take the rests again; a new selection does.
    QTest::mouseClick(Get("CheckRU"), Qt::LeftButton);
    EXPECT_EQ(state.Trigger1Rest, 1000);
    QTest::mouseClick(Get("Command3"), Qt::LeftButton);
    EXPECT_EQ(state.Trigger1Rest, 2000);
}

TEST_F(PadSelection, AFailedReadAtSelectionKeepsTheLastSample) {
    host.PlugPad(0, Triggers(1, 2, 3));
    Start();
    host.SetPadFailing(0, true);
    host.PadReading(0).dwUpos = 9;
    form->DetectPads();
    EXPECT_EQ(state.PadId, 0);
    EXPECT_EQ(state.Trigger1Rest, 2);
}

} // namespace
} // namespace quillom::test
