// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up in its order, the profile shown after a file was read and after "恢复默认", the
// profile buttons, the timers, and the close with its save and confirmation.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "engine/engine.h"
#include "form_fixture.h"
#include "mainwindow/form_timer.h"
#include "mainwindow/widgets.h"

namespace quillom::test {
namespace {

using Startup = FormTest;

TEST_F(Startup, FirstStartWithoutFileShowsTheDefaultProfile) {
    Start();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(Checked("Option1"));
    EXPECT_FALSE(Checked("Option2"));
    EXPECT_TRUE(Checked("CheckAutoa"));
    EXPECT_TRUE(Checked("CheckMouseHide"));
    for (const char* off : {"CheckZ1", "CheckZ2", "CheckRU", "CheckYc", "CheckSZYD"}) {
        EXPECT_FALSE(Checked(off)) << off;
    }
    EXPECT_EQ(TextOf("TextGjjl"), "20%");
    EXPECT_EQ(TextOf("TextMsPeed"), "10px");
    EXPECT_EQ(TextOf("TextWalkL"), "50");
    EXPECT_EQ(BarValueOf("HScrollWaklL"), 50);
    EXPECT_EQ(TextOf("Command1"), "按键5");
    EXPECT_EQ(TextOf("Command2"), "按键6");
    EXPECT_EQ(TextOf("Label4"), "状态：左轴控制移动，右轴控制攻击方向");
    // The tick of "不进入游戏也模拟" turned output on at once.
    EXPECT_TRUE(state.SimulationOn);
    EXPECT_EQ(TextOf("LabelInf"), "模拟状态:开启");

    const std::pair<const char*, const char*> key_texts[] = {
        {"TextK(0)", "1键"},        {"TextK(3)", "4键"},    {"TextK(4)", ""},
        {"TextK(6)", "SPACEBAR键"}, {"TextK(8)", "MENU键"}, {"TextK(11)", "TAB键"},
        {"TextK(31)", ""},          {"TextKup", "T键"},     {"TextKdown", "J键"},
        {"TextkLeft", "S键"},       {"TextkRight", "C键"},  {"TextKeyGS", "W键"},
        {"TextKeyCX", ""},          {"TextK2", ""},         {"TextK3", ""},
    };
    for (const auto& [name, text] : key_texts) {
        EXPECT_EQ(TextOf(name), text) << name;
        EXPECT_TRUE(Get(name)->toolTip().isEmpty()) << name;
    }

    // Start-up values, the centre tracked once, no pad.
    EXPECT_EQ(state.AxisCentreX, 32767);
    EXPECT_EQ(state.AxisSpanY, 32767);
    EXPECT_EQ(state.MouseSpeed, 10);
    EXPECT_EQ(state.Sample.dwSize, 64u);
    EXPECT_EQ(state.Sample.dwFlags, 255u);
    EXPECT_EQ(state.WalkRadiusMax, 140);
    EXPECT_EQ(state.CentreX, 960);
    EXPECT_EQ(state.CentreY, 500);
    EXPECT_EQ(state.AttackRadius, 192);
    EXPECT_EQ(state.PadId, kNoPad);
    EXPECT_EQ(Get<QComboBox>("ComboJoy")->count(), 0);
    // Start-up writes no file and sends nothing.
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    EXPECT_TRUE(host.Log().empty());
}

TEST_F(Startup, ProfileFileIsShownInTheControls) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[0] = "69,65";        // FollowKey E, SpareKey A
    lines[1] = "-1,#TRUE#";    // button 1 deleted, auto
    lines[5] = "112,#TRUE#";   // button 5: F1, auto
    lines[33] = "7,32";        // click buttons
    lines[34] = "38,40,37,39"; // arrows
    lines[35] = "#TRUE#,#TRUE#,#FALSE#,#FALSE#,#FALSE#";
    lines[41] = "35";         // AttackPercent
    lines[42] = "25";         // MouseSpeed
    lines[43] = "#TRUE#";     // RangedMode
    lines[44] = "#TRUE#,120"; // DpadMoves, WalkRadius above the design maximum
    lines[45] = "16,192";     // trigger keys
    lines[46] = "#TRUE#";     // ExtendedAxis
    WriteProfile(lines);
    Start();

    EXPECT_TRUE(Checked("Option2"));
    EXPECT_EQ(TextOf("Label4"), "状态：右轴控制移动，左轴控制攻击方向");
    EXPECT_TRUE(Checked("CheckZ1"));
    EXPECT_FALSE(Checked("CheckZ2"));
    EXPECT_FALSE(Checked("CheckMouseHide"));
    EXPECT_FALSE(Checked("CheckAutoa"));
    EXPECT_TRUE(Checked("CheckYc"));
    EXPECT_TRUE(Checked("CheckSZYD"));
    EXPECT_TRUE(Checked("CheckRU"));
    EXPECT_TRUE(Checked("CheckAT(0)"));
    EXPECT_TRUE(Checked("CheckAT(4)"));
    EXPECT_FALSE(Checked("CheckAT(1)"));
    EXPECT_EQ(TextOf("TextK(0)"), "");
    EXPECT_EQ(TextOf("TextK(4)"), "F1键");
    EXPECT_EQ(TextOf("TextKeyGS"), "E键");
    EXPECT_EQ(TextOf("TextKeyCX"), "A键");
    EXPECT_EQ(TextOf("TextKup"), "UP ARROW键");
    EXPECT_EQ(TextOf("TextKdown"), "DOWN ARROW键");
    EXPECT_EQ(TextOf("TextK2"), "SHIFT键");
    EXPECT_EQ(TextOf("TextK3"), "~键");
    EXPECT_EQ(TextOf("Command1"), "按键7");
    EXPECT_EQ(TextOf("Command2"), "按键32");
    EXPECT_EQ(BarValueOf("HScroll1"), 35);
    EXPECT_EQ(TextOf("TextGjjl"), "35%");
    EXPECT_EQ(BarValueOf("HScrollMouseSpeed"), 25);
    EXPECT_EQ(TextOf("TextMsPeed"), "25px");
    // The range goes in before the value, so a radius above 100 shows.
    EXPECT_EQ(BarValueOf("HScrollWaklL"), 120);
    EXPECT_EQ(TextOf("TextWalkL"), "120");
    EXPECT_EQ(state.WalkRadius, 120);
    // D-pad movement: the down key box takes the lock label's place.
    EXPECT_FALSE(Get("TextKdown")->isHidden());
    EXPECT_TRUE(Get("LabelMsST")->isHidden());
    // Without the tick, output waits for the game.
    EXPECT_FALSE(state.SimulationOn);
    EXPECT_EQ(TextOf("LabelInf"), "");
}

TEST_F(Startup, StoredValuesOutsideABarsRangeStayInTheirFields) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[41] = "5";           // AttackPercent below 10
    lines[42] = "31";          // MouseSpeed above 30
    lines[44] = "#FALSE#,200"; // WalkRadius above 140
    WriteProfile(lines);
    Start();
    EXPECT_EQ(state.AttackPercent, 5);
    EXPECT_EQ(BarValueOf("HScroll1"), 10);
    EXPECT_EQ(TextOf("TextGjjl"), "10%");
    EXPECT_EQ(state.MouseSpeed, 31);
    EXPECT_EQ(BarValueOf("HScrollMouseSpeed"), 10);
    EXPECT_EQ(TextOf("TextMsPeed"), "10px");
    EXPECT_EQ(state.WalkRadius, 200);
    // The bar cannot keep its design 10 in its lasting range; its box follows it.
    EXPECT_EQ(BarValueOf("HScrollWaklL"), 24);
    EXPECT_EQ(TextOf("TextWalkL"), "24");
}

TEST_F(Startup, AFailingStepIsReportedAndStartUpGoesOn) {
    RefusingSideWindows side;
    Start(&side);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].toStdString(), "无法打开网页");
    // The steps after it ran.
    EXPECT_FALSE(Get("LabKn(31)")->isHidden());
    EXPECT_EQ(TextOf("TextGjjl"), "20%");
    EXPECT_EQ(state.CentreX, 960);
    QTest::mouseClick(Get("Command4"), Qt::LeftButton);
    EXPECT_EQ(side.help_shown, 1);
}

TEST_F(Startup, PadsAreDetectedLast) {
    host.PlugPad(2, RestingPadReading());
    Start();
    EXPECT_EQ(state.PadId, 2);
    EXPECT_EQ(Get<QComboBox>("ComboJoy")->currentText().toStdString(), "手柄3");
}

TEST_F(Startup, RestoreDefaultsShowsTheDefaultsAndKeepsTheFile) {
    WriteProfile(DefaultProfileLines());
    const std::string file_before = ReadProfile();
    Start();
    Get<QRadioButton>("Option2")->click();
    Get<QCheckBox>("CheckSZYD")->click();
    form->SetBarValue(Get<QScrollBar>("HScrollMouseSpeed"), 20);
    form->SetBarValue(Get<QScrollBar>("HScrollWaklL"), 130);
    form->KeyReleasedIn(Get<KeyBox>("TextK(2)"), 70);
    state.MouseLocked = false;
    form->FieldChanged(&MapperState::MouseLocked);

    QTest::mouseClick(Get("CommandDef"), Qt::LeftButton);
    EXPECT_TRUE(Checked("Option1"));
    EXPECT_EQ(TextOf("Label4"), "状态：左轴控制移动，右轴控制攻击方向");
    EXPECT_FALSE(Checked("CheckSZYD"));
    EXPECT_TRUE(Get("TextKdown")->isHidden());
    EXPECT_FALSE(Get("LabelMsST")->isHidden());
    EXPECT_EQ(TextOf("TextK(2)"), "3键");
    EXPECT_EQ(BarValueOf("HScrollWaklL"), 50);
    EXPECT_EQ(TextOf("TextWalkL"), "50");
    // MouseSpeed is not part of the defaults.
    EXPECT_EQ(state.MouseSpeed, 20);
    EXPECT_EQ(BarValueOf("HScrollMouseSpeed"), 20);
    // The lock is on again, and the label says so.
    EXPECT_TRUE(state.MouseLocked);
    EXPECT_EQ(TextOf("LabelMsST"), "已经锁定鼠标");
    EXPECT_EQ(ReadProfile(), file_before);
}

TEST_F(Startup, RestoreDefaultsKeepsTheNeutralLockCaption) {
    Start();
    QTest::mouseClick(Get("CommandDef"), Qt::LeftButton);
    EXPECT_EQ(TextOf("LabelMsST"), "切换锁定鼠标");
}

TEST_F(Startup, SaveWritesTheProfileAndClearDoesNothing) {
    Start();
    form->KeyReleasedIn(Get<KeyBox>("TextK(4)"), 46);
    QTest::mouseClick(Get("CommandClear"), Qt::LeftButton);
    EXPECT_EQ(state.ButtonKeys[5], kKeyDeleted);
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));
    QTest::mouseClick(Get("CommandSave"), Qt::LeftButton);
    std::vector<std::string> expected = DefaultProfileLines();
    expected[5] = "-1,#FALSE#";
    std::string text;
    for (const std::string& l : expected) {
        text += l + "\r\n";
    }
    EXPECT_EQ(ReadProfile(), text);
}

TEST_F(Startup, TimersHaveTheirIntervalsAndRunOnlyWhenEnabled) {
    Start();
    struct Case {
        MainForm::TimerId id;
        const char* name;
        int interval;
        bool enabled;
    };
    const Case cases[] = {{MainForm::TimerId::kMainTick, "TimerMain", 5, true},
                          {MainForm::TimerId::kHolds, "TimerMouseKey", 50, true},
                          {MainForm::TimerId::kCentreTracking, "Timer1", 2000, true},
                          {MainForm::TimerId::kGameDetection, "Timer2", 2000, true},
                          {MainForm::TimerId::kPromptPoll, "TimerBD", 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormTimer& t = form->Timer(c.id);
        EXPECT_EQ(t.objectName().toStdString(), c.name);
        EXPECT_EQ(t.Interval(), c.interval);
        EXPECT_EQ(t.Enabled(), c.enabled);
        EXPECT_EQ(t.TimerType(), Qt::PreciseTimer);
        // Driven by hand: the clock never runs them.
        EXPECT_FALSE(t.ClockActive());
    }
    // An expiry of the prompt's timer while the prompt is closed polls nothing.
    host.PlugPad(0, RestingPadReading());
    form->DetectPads();
    const uint64_t reads = host.PadReads();
    form->FireTimer(MainForm::TimerId::kPromptPoll);
    EXPECT_EQ(host.PadReads(), reads);
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.PadReads(), reads + 1);
}

TEST_F(Startup, ClockDrivenTimersRunOnceStartUpIsDone) {
    MainForm clocked(MainForm::Setup{state, output, ProfilePath(), &no_side_windows, &boxes, true});
    EXPECT_TRUE(clocked.Timer(MainForm::TimerId::kMainTick).ClockActive());
    EXPECT_TRUE(clocked.Timer(MainForm::TimerId::kGameDetection).ClockActive());
    EXPECT_FALSE(clocked.Timer(MainForm::TimerId::kPromptPoll).ClockActive());
    // The 5 ms tick polls the pad on its own.
    host.PlugPad(0, RestingPadReading());
    clocked.DetectPads();
    const uint64_t reads = host.PadReads();
    // However late the machine lets the timer run, the ticks come on their own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.PadReads() > reads + 5; }, 30000));
    state.CentreTracked = false;
    clocked.FieldChanged(&MapperState::CentreTracked);
    EXPECT_FALSE(clocked.Timer(MainForm::TimerId::kCentreTracking).ClockActive());
}

// The replay example: a stick pushed right places the cursor, and the holds press the follow
// key, which the end of the program lets go.
TEST_F(Startup, TicksMapThePadAndTheEndReleasesWhatIsHeld) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwXpos = 49151;
    form->FireTimer(MainForm::TimerId::kMainTick);
    form->FireTimer(MainForm::TimerId::kHolds);
    EXPECT_EQ(host.Log(),
              (std::vector<HostEvent>{HostEvent::Cursor(1010, 500), HostEvent::KeyDown(87)}));
    host.ClearLog();
    QSignalSpy ended(form.get(), &MainForm::ProgramEnded);
    boxes.answer_yes = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(host.Log(), std::vector<HostEvent>{HostEvent::KeyUp(87)});
    EXPECT_FALSE(state.FollowHeld);
}

TEST_F(Startup, CloseAsksWhileSimulatingAndNoKeepsItRunning) {
    host.PlugPad(0, RestingPadReading());
    Start();
    QSignalSpy ended(form.get(), &MainForm::ProgramEnded);
    boxes.answer_yes = false;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].toStdString(), "模拟进行中，确认要退出吗？");
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(form->Ended());
    EXPECT_TRUE(form->isVisible());
    // The profile was written all the same, and the window keeps working.
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
    EXPECT_TRUE(form->Timer(MainForm::TimerId::kMainTick).Enabled());
    const uint64_t reads = host.PadReads();
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.PadReads(), reads + 1);

    boxes.answer_yes = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(form->Ended());
    // No timer runs and no input leaves after the end.
    for (auto id : {MainForm::TimerId::kMainTick, MainForm::TimerId::kHolds,
                    MainForm::TimerId::kCentreTracking, MainForm::TimerId::kGameDetection,
                    MainForm::TimerId::kPromptPoll}) {
        EXPECT_FALSE(form->Timer(id).Enabled());
    }
    const uint64_t reads_at_end = host.PadReads();
    form->FireTimer(MainForm::TimerId::kMainTick);
    EXPECT_EQ(host.PadReads(), reads_at_end);
}

TEST_F(Startup, CloseWithoutSimulationEndsWithoutAQuestion) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[35] = "#FALSE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#";
    WriteProfile(lines);
    Start();
    ASSERT_FALSE(state.SimulationOn);
    QSignalSpy ended(form.get(), &MainForm::ProgramEnded);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(std::filesystem::exists(ProfilePath()));
}

// The replay tool runs the window without showing it: its close asks and ends all the same.
TEST_F(Startup, AWindowNeverShownClosesTheSameWay) {
    MainForm hidden(MainForm::Setup{state, output, ProfilePath(), &no_side_windows, &boxes, false});
    QSignalSpy ended(&hidden, &MainForm::ProgramEnded);
    boxes.answer_yes = false;
    hidden.close();
    EXPECT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(ended.count(), 0);
    boxes.answer_yes = true;
    hidden.close();
    EXPECT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(ended.count(), 1);
}

// A close confirmed in the middle of a tick (at a yield) lets the tick finish, but nothing it
// would still send reaches the game after the held outputs were let go.
TEST_F(Startup, CloseConfirmedDuringAYieldSendsNothingAfterTheRelease) {
    host.PlugPad(0, RestingPadReading());
    Start();
    host.PadReading(0).dwButtons = 0b11; // buttons 1 and 2: two new presses, a yield after each
    bool closed = false;
    QTimer::singleShot(0, form.get(), [&] { closed = form->close(); });
    form->FireTimer(MainForm::TimerId::kMainTick);
    ASSERT_TRUE(closed);
    // Button 1's key went down before the yield and came up at the end; button 2's press,
    // taken after the end, sent nothing.
    EXPECT_EQ(host.Log(), (std::vector<HostEvent>{HostEvent::KeyDown(49), HostEvent::KeyUp(49)}));
}

} // namespace
} // namespace quillom::test
