// SPDX-License-Identifier: GPL-3.0-or-later
// Held keys come up where they went down: a key-up goes to the code its key-down went to
// whatever the binding is by then, and everything held is let go when output stops (a failed
// poll, output switched off, a release at a yield of the tick, the pad leaving analog mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine_fixture.h"

namespace quillom {
namespace {

using ReleaseTest = EngineTest;

// Each held output with the field that binds it: held, rebound to 65, let go; then held again
// with the new binding.
TEST_F(ReleaseTest, EveryHeldKeyComesUpAtTheCodeThatWentDown) {
    struct Case {
        const char* name;
        int32_t MapperState::*field;
        int32_t old_code;
        std::function<void()> press;
        std::function<void()> release;
    };
    const auto follow_by_stick = [&](uint32_t x) {
        return [this, x] {
            Pad().dwXpos = x;
            Holds();
        };
    };
    const auto pov = [&](uint32_t value) {
        return [this, value] {
            Pad().dwPOV = value;
            Tick();
        };
    };
    const auto axis = [&](uint32_t JoyInfoEx::*field, uint32_t value) {
        return [this, field, value] {
            Pad().*field = value;
            Tick();
        };
    };
    const Case cases[] = {
        {"follow key, stick", &MapperState::FollowKey, 87, follow_by_stick(65535),
         follow_by_stick(32767)},
        {"D-pad up", &MapperState::PovUpKey, 84, pov(0), pov(65535)},
        {"D-pad right", &MapperState::PovRightKey, 67, pov(9000), pov(65535)},
        {"D-pad left", &MapperState::PovLeftKey, 83, pov(27000), pov(65535)},
        {"trigger 1", &MapperState::TriggerKey1, 70, axis(&JoyInfoEx::dwUpos, 0),
         axis(&JoyInfoEx::dwUpos, 32767)},
        {"trigger 2", &MapperState::TriggerKey2, 71, axis(&JoyInfoEx::dwVpos, 0),
         axis(&JoyInfoEx::dwVpos, 32767)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.*c.field = c.old_code;
        const std::string old_key = "key " + std::to_string(c.old_code);
        c.press();
        s.*c.field = 65;
        c.press(); // still held: the new binding presses nothing
        c.release();
        c.press();
        c.release();
        const Lines out = Output();
        Lines keys;
        for (const std::string& line : out) {
            if (line.rfind("key ", 0) == 0) {
                keys.push_back(line);
            }
        }
        EXPECT_EQ(keys, (Lines{old_key + " down", old_key + " up", "key 65 down", "key 65 up"}));
    }
}

// Each held flag of the field table, set with a code and let go: its key-up or button-up goes
// out and nothing stays held. Every held flag needs a case here, whose first field it is.
TEST_F(ReleaseTest, EachHeldFlagLetGoSendsItsUpAndLeavesNothingHeld) {
    // Element `element` of the field named `field` := value (a flag: set unless 0).
    struct Set {
        std::string_view field;
        int32_t element;
        int32_t value;
    };
    struct Case {
        std::vector<Set> sets;
        Lines out;
    };
    const Case cases[] = {
        {{{"Latched", 7, 1}, {"HeldButtonKeys", 7, 65}}, {"key 65 up"}},
        // Code 0 binds nothing: the press sent no key-down.
        {{{"Latched", 32, 1}, {"HeldButtonKeys", 32, 0}}, {}},
        {{{"HeldTapKey", 1, 66}}, {"key 66 up"}},
        {{{"FollowHeld", 1, 1}, {"HeldFollowKey", 1, 67}}, {"key 67 up"}},
        {{{"AutoAttackHeld", 1, 1}}, {"mouse rightup"}},
        {{{"LeftClickHeld", 1, 1}}, {"mouse leftup"}},
        {{{"RightClickHeld", 1, 1}}, {"mouse rightup"}},
        {{{"PovUpHeld", 1, 1}, {"HeldPovUpKey", 1, 68}}, {"key 68 up"}},
        {{{"PovRightHeld", 1, 1}, {"HeldPovRightKey", 1, 69}}, {"key 69 up"}},
        // Without movement mode down only toggles the lock.
        {{{"PovDownHeld", 1, 1}, {"HeldPovDownKey", 1, 70}}, {}},
        {{{"PovDownKeySent", 1, 1}, {"HeldPovDownKey", 1, 70}}, {"key 70 up"}},
        {{{"PovLeftHeld", 1, 1}, {"HeldPovLeftKey", 1, 71}}, {"key 71 up"}},
        {{{"ShiftAttackHeld", 1, 1}}, {"key 16 up", "mouse leftup"}},
        {{{"Trigger1Held", 1, 1}, {"HeldTriggerKey1", 1, 72}}, {"key 72 up"}},
        {{{"Trigger2Held", 1, 1}, {"HeldTriggerKey2", 1, 73}}, {"key 73 up"}},
    };
    for (const StateField* row : kHeldFlags) {
        EXPECT_TRUE(std::ranges::any_of(
            cases, [&](const Case& c) { return c.sets.front().field == row->name; }))
            << "no case lets go of " << row->name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sets.front().field));
        ASSERT_FALSE(AnythingHeld(s));
        for (const Set& set : c.sets) {
            const auto row = std::ranges::find(kStateFields, set.field, &StateField::name);
            ASSERT_NE(row, std::end(kStateFields)) << set.field;
            std::visit([&]<typename T>(T* e) { *e = T(set.value); },
                       *ElementOf(s, row->member, set.element));
        }
        EXPECT_TRUE(AnythingHeld(s));
        ReleaseHeldOutputs(s, host);
        EXPECT_EQ(Output(), c.out);
        EXPECT_FALSE(AnythingHeld(s));
        ReleaseHeldOutputs(s, host); // nothing is let go twice
        EXPECT_EQ(Output(), Lines{});
    }
}

TEST_F(ReleaseTest, DpadWalkingAndMovementDownKeyComeUpAtTheirCodes) {
    // Walking holds the follow key; rebound while walking, the stop lets go of the old one.
    s.DpadMoves = true;
    Pad().dwPOV = 9000;
    Tick();
    s.FollowKey = 69;
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 995 500", "key 87 down", "key 87 up"}));
    // Down with button 9 in movement mode sends its key: rebound, then released after the
    // mode went off (the lock toggles as ever), its key-up still goes to the code pressed.
    Press(9);
    Pad().dwPOV = 18000;
    Tick();
    s.PovDownKey = 75;
    s.DpadMoves = false;
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 18 down", "key 74 down", "key 74 up"}));
    EXPECT_FALSE(s.MouseLocked);
}

TEST_F(ReleaseTest, AFailedPollLetsGoAndAStillHeldButtonPressesAgain) {
    Press(1);
    Pad().dwXpos = 65535;
    Pad().dwRpos = 65535;
    Tick();
    Holds();
    Output();
    host.UnplugPad(0);
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 49 up", "key 87 up", "mouse rightup"}));
    EXPECT_FALSE(AnythingHeld(s));
    Tick(3); // later failed polls have nothing left to let go
    EXPECT_TRUE(Output().empty());
    host.SetPadAttached(0, true);
    Tick();
    Holds();
    EXPECT_EQ(Output(), (Lines{"cursor 1010 500", "cursor 1152 500", "key 49 down", "key 87 down",
                               "mouse rightdown"}));
}

TEST_F(ReleaseTest, OutputSwitchedOffLetsGoAtOnce) {
    Press(1);
    Tick();
    Output();
    SetSimulationOn(s, host, true); // no change: nothing happens
    EXPECT_TRUE(Output().empty());
    SetSimulationOn(s, host, false);
    EXPECT_EQ(Output(), Lines{"key 49 up"});
    EXPECT_FALSE(s.Latched[1]);
    SetSimulationOn(s, host, false);
    Tick();
    EXPECT_TRUE(Output().empty());
    SetSimulationOn(s, host, true);
    Tick();
    EXPECT_EQ(Output(), Lines{"key 49 down"});
}

// A release at a yield of the tick: what the tick had not reached yet is not pressed from the
// buttons it decoded before, and an auto tap let go in the yield gets no second key-up.
TEST_F(ReleaseTest, AReleaseAtAYieldEndsTheTicksOutput) {
    struct Case {
        const char* name;
        int auto_button; // 0: none
        Lines out;
    };
    const Case cases[] = {
        {"at a new press", 0, {"key 49 down", "key 50 down", "key 49 up", "key 50 up"}},
        {"during an auto tap", 2, {"key 49 down", "key 50 down", "key 49 up", "key 50 up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.ButtonAuto[2] = c.auto_button == 2;
        SetSimulationOn(s, host, true);
        Pad() = RestingPadReading();
        Press(1);
        Tick();
        // Button 2 newly pressed; button 4, the D-pad and a click button come later in the
        // same tick.
        Press(2);
        Press(4);
        Press(5);
        Pad().dwPOV = 0;
        ui.on_yield = [&] {
            ui.on_yield = nullptr;
            SetSimulationOn(s, host, false);
        };
        Tick();
        EXPECT_EQ(Output(), c.out);
        EXPECT_FALSE(AnythingHeld(s));
        EXPECT_FALSE(s.ReleasedInTick);
        EXPECT_FALSE(s.TickBusy);
        // The next tick with output on again runs in full.
        SetSimulationOn(s, host, true);
        Tick();
        EXPECT_FALSE(Output().empty());
        SetSimulationOn(s, host, false);
        Output();
    }
}

TEST_F(ReleaseTest, LeavingAnalogModeLetsGoOfTheHoldsOnly) {
    struct Case {
        const char* name;
        bool ranged;
        bool dpad_moves;
        Lines out;
    };
    const Case cases[] = {
        {"melee", false, false, {"key 87 up", "mouse rightup"}},
        {"ranged", true, false, {"key 87 up", "key 16 up", "mouse leftup", "mouse rightup"}},
        // In D-pad movement the follow key belongs to the D-pad walking, which goes on.
        {"D-pad movement", false, true, {"mouse rightup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pad() = RestingPadReading();
        s.RangedMode = c.ranged;
        s.DpadMoves = false;
        Press(1);
        Pad().dwXpos = 65535;
        Pad().dwRpos = 65535;
        Tick();
        Holds();
        s.DpadMoves = c.dpad_moves;
        Pad().dwPOV = c.dpad_moves ? 0 : 65535;
        Output();
        // Digital mode: two axes report 32511.
        Pad().dwXpos = 32511;
        Pad().dwYpos = 32511;
        Tick();
        Lines out = Output();
        std::erase_if(out, [](const std::string& l) { return l.rfind("cursor", 0) == 0; });
        EXPECT_EQ(out, c.out);
        EXPECT_FALSE(s.AutoAttackHeld);
        EXPECT_EQ(s.FollowHeld, c.dpad_moves);
        EXPECT_TRUE(s.Latched[1]); // the buttons' keys are the tick's, which goes on
        // Release everything for the next case.
        Pad() = RestingPadReading();
        Tick();
        Output();
    }
}

} // namespace
} // namespace quillom
