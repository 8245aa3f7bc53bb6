// SPDX-License-Identifier: GPL-3.0-or-later
// Each option control writes its field the moment it changes, whether the user or the
// program changed it; the bars refuse values outside their ranges.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "form_fixture.h"

namespace quillom::test {
namespace {

using OptionControls = FormTest;

// Each box is driven twice, by a click and then from code, and is left as it was found, so one
// case cannot disturb the next.
TEST_F(OptionControls, CheckBoxesWriteTheirFlags) {
    Start();
    struct Case {
        const char* box;
        // The member pointer lets one loop read a different flag for each box through
        // state.*c.field.
        bool MapperState::*field;
    };
    const Case cases[] = {
        {"CheckZ1", &MapperState::SwapLeftAxes},       {"CheckZ2", &MapperState::SwapRightAxes},
        {"CheckRU", &MapperState::ExtendedAxis},       {"CheckYc", &MapperState::RangedMode},
        {"CheckAutoa", &MapperState::StickAutoAttack}, {"CheckSZYD", &MapperState::DpadMoves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = Get<QCheckBox>(c.box);
        // The expectations are relative to the state found after Start, so the loop holds whether
        // a box begins ticked or not.
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->isChecked(), !before);
        EXPECT_EQ(state.*c.field, !before);
        // In Qt, setChecked emits toggled but not clicked, so a handler tied to clicked alone
        // would pass the checks above and fail here.
        box->setChecked(before);
        EXPECT_EQ(state.*c.field, before);
    }
    // The grid's auto boxes: element i is button i + 1.
    QTest::mouseClick(Get("CheckAT(5)"), Qt::LeftButton);
    EXPECT_TRUE(state.ButtonAuto[6]);
    // Box 5 must land in slot 6; using the box index unshifted would set slot 5 instead.
    EXPECT_FALSE(state.ButtonAuto[5]);
    QTest::mouseClick(Get("CheckAT(31)"), Qt::LeftButton);
    EXPECT_TRUE(state.ButtonAuto[32]);
}

TEST_F(OptionControls, OptionButtonsChooseTheMovingStick) {
    Start();
    QTest::mouseClick(Get("Option2"), Qt::LeftButton);
    EXPECT_TRUE(state.RightStickMoves);
    // One flag stands for both buttons, so choosing one has to clear the other.
    EXPECT_FALSE(Checked("Option1"));
    EXPECT_EQ(TextOf("Label4"), "状态：右轴控制移动，左轴控制攻击方向");
    QTest::mouseClick(Get("Option1"), Qt::LeftButton);
    EXPECT_FALSE(state.RightStickMoves);
    EXPECT_EQ(TextOf("Label4"), "状态：左轴控制移动，右轴控制攻击方向");
}

TEST_F(OptionControls, DpadMovementSwapsTheLockLabelForTheDownKeyBox) {
    Start();
    QTest::mouseClick(Get("CheckSZYD"), Qt::LeftButton);
    // isHidden reads the widget's own flag, whereas isVisible would also depend on the parent
    // window being shown.
    EXPECT_FALSE(Get("TextKdown")->isHidden());
    EXPECT_TRUE(Get("LabelMsST")->isHidden());
    // The engine's chord turns the field over; showing it runs the same handler.
    state.DpadMoves = false;
    // Assigning the field does not touch any widget; this call, given the member pointer, brings
    // the box and the swapped pair into line.
    form->FieldChanged(&MapperState::DpadMoves);
    EXPECT_FALSE(Checked("CheckSZYD"));
    EXPECT_TRUE(Get("TextKdown")->isHidden());
    EXPECT_FALSE(Get("LabelMsST")->isHidden());
}

TEST_F(OptionControls, SimulateAlwaysTurnsOutputOnAtOnceButNotOff) {
    std::vector<std::string> lines = DefaultProfileLines();
    lines[35] = "#FALSE#,#FALSE#,#FALSE#,#FALSE#,#TRUE#";
    WriteProfile(lines);
    Start();
    // Without this precondition, the check after the first click would pass even if the click left
    // SimulationOn alone.
    ASSERT_FALSE(state.SimulationOn);
    QTest::mouseClick(Get("CheckMouseHide"), Qt::LeftButton);
    EXPECT_TRUE(state.SimulateAlways);
    EXPECT_TRUE(state.SimulationOn);
    EXPECT_EQ(TextOf("LabelInf"), "模拟状态:开启");
    QTest::mouseClick(Get("CheckMouseHide"), Qt::LeftButton);
    EXPECT_FALSE(state.SimulateAlways);
    // Unticking clears SimulateAlways only; output that is already on stays on, and the label with
    // it.
    EXPECT_TRUE(state.SimulationOn);
    EXPECT_EQ(TextOf("LabelInf"), "模拟状态:开启");
}

TEST_F(OptionControls, BarsWriteTheirFieldsAndRefuseValuesOutOfRange) {
    Start();
    struct Case {
        const char* bar;
        const char* box;
        int32_t MapperState::*field;
        int min, max;
        const char* unit;
    };
    const Case cases[] = {
        {"HScroll1", "TextGjjl", &MapperState::AttackPercent, 10, 100, "%"},
        {"HScrollMouseSpeed", "TextMsPeed", &MapperState::MouseSpeed, 5, 30, "px"},
        {"HScrollWaklL", "TextWalkL", &MapperState::WalkRadius, 24, 140, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        auto* bar = Get<QScrollBar>(c.bar);
        // The maximum goes first so that the minimum is a real change, and the bar is left at the
        // minimum, which the refusal checks below rely on.
        for (int v : {c.max, c.min}) {
            EXPECT_TRUE(form->SetBarValue(bar, v));
            EXPECT_EQ(state.*c.field, v);
            EXPECT_EQ(TextOf(c.box), std::to_string(v) + c.unit);
        }
        // For HScroll1 these are 9, 101 and 2^40, the last too large for an int32_t field.
        for (int64_t refused : {int64_t(c.min) - 1, int64_t(c.max) + 1, int64_t(1) << 40}) {
            EXPECT_FALSE(form->SetBarValue(bar, refused));
            // Clamping instead of refusing would turn 101 into 100 and show up here; 9 would clamp
            // to 10, so only the return value tells that case apart.
            EXPECT_EQ(bar->value(), c.min);
            EXPECT_EQ(state.*c.field, c.min);
        }
        // The user's own moves run the same handler.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // A single step adds one, so HScroll1 goes from 10 to 11 and its box reads "11%".
        EXPECT_EQ(state.*c.field, c.min + 1);
        EXPECT_EQ(TextOf(c.box), std::to_string(c.min + 1) + c.unit);
    }
}

TEST_F(OptionControls, AttackBarChangesThePercentOnlyAndStepsStopAtTheLimits) {
    Start();
    // Taken before the bar moves, to show that a new percent leaves the stored radius alone while
    // AttackPercentInRange follows it.
    const int32_t radius = state.AttackRadius;
    form->SetBarValue(Get<QScrollBar>("HScroll1"), 50);
    EXPECT_EQ(state.AttackPercent, 50);
    EXPECT_EQ(state.AttackRadius, radius);
    EXPECT_EQ(state.AttackPercentInRange, 50);
    EXPECT_EQ(Get<QScrollBar>("HScroll1")->maximum(), 100);
    // A radius the engine stepped is shown, its box too.
    state.WalkRadius = state.WalkRadiusInRange = 49;
    form->FieldChanged(&MapperState::WalkRadius);
    EXPECT_EQ(BarValueOf("HScrollWaklL"), 49);
    EXPECT_EQ(TextOf("TextWalkL"), "49");
    // Showing 49 must move the bar within its range, not change the range's upper end.
    EXPECT_EQ(Get<QScrollBar>("HScrollWaklL")->maximum(), 140);
}

// Here the fields are set directly and FieldChanged is called by hand, so the direction tested is
// from state to window.
TEST_F(OptionControls, FieldsTheEngineChangedAreShown) {
    Start();
    state.RangedMode = true;
    form->FieldChanged(&MapperState::RangedMode);
    EXPECT_TRUE(Checked("CheckYc"));
    state.StickAutoAttack = false;
    form->FieldChanged(&MapperState::StickAutoAttack);
    EXPECT_FALSE(Checked("CheckAutoa"));
    state.MouseLocked = false;
    form->FieldChanged(&MapperState::MouseLocked);
    EXPECT_EQ(TextOf("LabelMsST"), "鼠标已解锁");
    EXPECT_TRUE(form->Timer(MainForm::TimerId::kCentreTracking).Enabled());
    state.CentreTracked = false;
    form->FieldChanged(&MapperState::CentreTracked);
    // The mouse is still unlocked at this point, so clearing CentreTracked is enough by itself to
    // stop the timer that was running after the unlock.
    EXPECT_FALSE(form->Timer(MainForm::TimerId::kCentreTracking).Enabled());
}

} // namespace
} // namespace quillom::test
