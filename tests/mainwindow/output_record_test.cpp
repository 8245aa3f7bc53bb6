// SPDX-License-Identifier: GPL-3.0-or-later
// The window's end and the record of what is down that its creator hands it: the end lets go
// of what the engine holds, then of whatever the record still shows, so that a key the engine
// lost track of comes up too; nothing leaves after the end.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mapper_state.h"
#include "form_fixture.h"
#include "host/held_outputs.h"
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

// --- Window actions in the middle of a tick ---------------------------------------------------
// A tick yields to the window at an auto tap, at a newly taken press and at a step of a radius;
// whatever the user does there, what is down after the tick is what the mapper knows it holds
// (nothing at all once the action let everything go), and nothing is down after the close.

enum class YieldPoint : uint8_t { kAutoTap, kNewPress, kRadiusStep };

enum class WindowAction : uint8_t {
    kTickCheckBox,
    kRestoreDefaults,
    kMoveBar,
    kUntickSimulateAlways,
    // Unticked with the game not in front, and the game detection that follows.
    kUntickSimulateAlwaysThenDetect,
    kSelectOtherPad,
    kClose,
};

constexpr uint32_t Buttons(std::initializer_list<int> buttons) {
    uint32_t bits = 0;
    for (int b : buttons) {
        bits |= 1u << (b - 1);
    }
    return bits;
}

// What is down by the mapper's held flags, as the record of what went out shows it.
HeldOutputs WhatTheMapperHolds(const MapperState& s) {
    HeldOutputs held;
    for (const StateField* row : kHeldFlags) {
        for (int32_t k = 1; k <= ElementCount(row->member); ++k) {
            if (!HeldAt(s, *row, k)) {
                continue;
            }
            for (const HeldCode& code : row->held.holds) {
                if (code.kind == HeldCode::Kind::kButton) {
                    NoteMouseEvent(held, EventsOf(code.button).down);
                } else if (code.kind != HeldCode::Kind::kNothing) {
                    const int32_t key = HeldKeyCode(s, code, k);
                    const int32_t lowest = code.kind == HeldCode::Kind::kBoundKeyAt ? 1 : 0;
                    if (key >= lowest && key <= 255) {
                        NoteKeyEvent(held, uint8_t(key), 0);
                    }
                }
            }
        }
    }
    return held;
}

class YieldActions : public FormTest,
                     public ::testing::WithParamInterface<std::tuple<YieldPoint, WindowAction>> {
protected:
    // Whether the action lets go of everything held.
    static bool LetsGo(WindowAction action) {
        return action == WindowAction::kUntickSimulateAlwaysThenDetect ||
               action == WindowAction::kSelectOtherPad || action == WindowAction::kClose;
    }

    void Run(WindowAction action) {
        switch (action) {
        case WindowAction::kTickCheckBox:
            Get<QCheckBox>("CheckSZYD")->setChecked(true);
            break;
        case WindowAction::kRestoreDefaults:
            Get<QPushButton>("CommandDef")->click();
            break;
        case WindowAction::kMoveBar:
            Get<QScrollBar>("HScroll1")->setValue(60);
            break;
        case WindowAction::kUntickSimulateAlways:
            Get<QCheckBox>("CheckMouseHide")->setChecked(false);
            break;
        case WindowAction::kUntickSimulateAlwaysThenDetect:
            Get<QCheckBox>("CheckMouseHide")->setChecked(false);
            host.SetTitle("other");
            form->FireTimer(MainForm::TimerId::kGameDetection);
            break;
        case WindowAction::kSelectOtherPad:
            Get<QComboBox>("ComboJoy")->setCurrentIndex(1);
            emit Get<QComboBox>("ComboJoy")->activated(1);
            break;
        case WindowAction::kClose:
            boxes.answer_yes = true;
            form->close();
            break;
        }
    }
};

TEST_P(YieldActions, LeaveNothingHeldAfterTheTickAndTheClose) {
    const auto [point, action] = GetParam();
    host.PlugPad(0, RestingPadReading());
    host.PlugPad(1, RestingPadReading());
    Start();
    ASSERT_TRUE(state.SimulationOn);
    ASSERT_EQ(state.PadId, 0);
    JoyInfoEx& pad = host.PadReading(0);
    // Held from the tick before: button 1's key and D-pad up (with button 9, button 5's left
    // click and the aim stick right, which steps the attack percent, for the radius step).
    pad.dwPOV = 0;
    if (point == YieldPoint::kRadiusStep) {
        pad.dwButtons = Buttons({1, 5, 9});
        pad.dwRpos = 65535;
    } else {
        pad.dwButtons = Buttons({1});
    }
    if (point == YieldPoint::kAutoTap) {
        Get<QCheckBox>("CheckAT(2)")->setChecked(true);
    }
    form->FireTimer(MainForm::TimerId::kMainTick);
    // The tick that yields: its first yield is the point's, and a new press (button 4) and the
    // left click (button 5) come after it.
    if (point == YieldPoint::kAutoTap) {
        pad.dwButtons = Buttons({1, 3, 4, 5});
    } else if (point == YieldPoint::kNewPress) {
        pad.dwButtons = Buttons({1, 2, 4, 5});
    }
    const int32_t percent = state.AttackPercent;
    bool at_point = false;
    QTimer::singleShot(0, form.get(), [&, point = point, action = action] {
        const std::vector<HostEvent>& log = host.Log();
        switch (point) {
        case YieldPoint::kAutoTap:
            at_point = !log.empty() && log.back() == HostEvent::KeyDown(51);
            break;
        case YieldPoint::kNewPress:
            at_point = !log.empty() && log.back() == HostEvent::KeyDown(50);
            break;
        case YieldPoint::kRadiusStep:
            at_point = state.AttackPercent == percent + 1;
            break;
        }
        at_point = at_point && state.TickBusy;
        Run(action);
    });
    form->FireTimer(MainForm::TimerId::kMainTick);
    ASSERT_TRUE(at_point) << "the action did not run at the yield it was meant for";
    EXPECT_FALSE(state.TickBusy);
    EXPECT_FALSE(state.ReleasedInTick);
    const HeldOutputs known = LetsGo(action) ? HeldOutputs{} : WhatTheMapperHolds(state);
    EXPECT_EQ(output.Held().keys, known.keys);
    EXPECT_EQ(output.Held().buttons, known.buttons);
    EXPECT_EQ(AnythingHeld(state), !LetsGo(action));

    if (action != WindowAction::kClose) {
        boxes.answer_yes = true;
        ASSERT_TRUE(form->close());
    }
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(output.Held().Empty());
    EXPECT_FALSE(AnythingHeld(state));
}

std::string
YieldCaseName(const ::testing::TestParamInfo<std::tuple<YieldPoint, WindowAction>>& info) {
    constexpr const char* kPoints[] = {"AutoTap", "NewPress", "RadiusStep"};
    constexpr const char* kActions[] = {
        "TickCheckBox",     "RestoreDefaults", "MoveBar", "UntickSimulateAlways",
        "UntickThenDetect", "SelectOtherPad",  "Close"};
    return std::string(kPoints[int(std::get<0>(info.param))]) + "_" +
           kActions[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    AtEachYield, YieldActions,
    ::testing::Combine(
        ::testing::Values(YieldPoint::kAutoTap, YieldPoint::kNewPress, YieldPoint::kRadiusStep),
        ::testing::Values(WindowAction::kTickCheckBox, WindowAction::kRestoreDefaults,
                          WindowAction::kMoveBar, WindowAction::kUntickSimulateAlways,
                          WindowAction::kUntickSimulateAlwaysThenDetect,
                          WindowAction::kSelectOtherPad, WindowAction::kClose)),
    YieldCaseName);

} // namespace
} // namespace quillom
