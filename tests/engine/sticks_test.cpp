// SPDX-License-Identifier: GPL-3.0-or-later
// Stick-to-cursor mapping: placement on the circles and free, accelerating movement.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace quillom {
namespace {

// Drives the engine with raw stick readings and checks the cursor events it logs and the speed
// state it keeps in s. An axis reads 32767 at its centre, and (value - 32767) / 32767 gives the
// deflection. With the aim locked, the sticks place the cursor around (960, 500), 50 pixels out
// for the move stick and 192 for the aim stick; unlocked, the aim stick sends relative steps that
// grow while it is held. Output() yields the events since it was last called, so a test that wants
// one tick's events calls it beforehand to drop older ones.
class SticksTest : public EngineTest {
protected:
    void Left(uint32_t x, uint32_t y) {
        Pad().dwXpos = x;
        Pad().dwYpos = y;
    }
    void Right(uint32_t r, uint32_t z) {
        Pad().dwRpos = r;
        Pad().dwZpos = z;
    }
    // The horizontal length of each relative step over n ticks.
    std::vector<int32_t> StepsOver(int n) {
        std::vector<int32_t> steps;
        for (int i = 0; i < n; ++i) {
            // Starting each tick with an empty log keeps a step from being counted twice. A tick
            // without a move adds no entry, so callers check the size before they index by tick.
            host.ClearLog();
            Tick();
            for (const HostEvent& e : host.Log()) {
                if (e.kind == HostEvent::Kind::Mouse && e.a == int32_t(kMouseEventMove)) {
                    steps.push_back(e.b);
                    EXPECT_EQ(e.c, 0) << "tick " << i + 1;
                }
            }
        }
        return steps;
    }
};

TEST_F(SticksTest, MoveStickIsPlacedOnTheWalkCircle) {
    // Half deflection still lands the full 50 pixels out: 960 + 50 = 1010. The direction sets the
    // place, not how far the stick is pushed.
    Left(49151, 32767);
    Tick();
    EXPECT_EQ(Output(), Lines{"cursor 1010 500"});
    EXPECT_EQ(s.MoveX, 1010);
    EXPECT_EQ(s.MoveY, 500);
}

TEST_F(SticksTest, AimStickIsPlacedOnTheAttackCircleAfterTheMove) {
    Right(65535, 32767);
    Tick();
    EXPECT_EQ(Output(), Lines{"cursor 1152 500"});
    Left(32767, 0);
    Tick();
    // The aim stick is still held, so both are placed, and the aim comes last to leave the cursor
    // at 1152.
    EXPECT_EQ(Output(), (Lines{"cursor 960 450", "cursor 1152 500"}));
}

TEST_F(SticksTest, SmallDeflectionWithinTheDeadZonePlacesNothing) {
    Left(33000, 32767);            // 50 * h is about 0.36
    Right(32767 + 81, 32767 - 81); // 192 * 81 / 32767 is about 0.47
    Tick();
    EXPECT_TRUE(Output().empty());
    EXPECT_EQ(s.MoveX, 960);
    EXPECT_EQ(s.AttackY, 500);
}

TEST_F(SticksTest, WithoutAnalogModeTargetsAreProjectedButNotPlaced) {
    Pad().dwUpos = Pad().dwVpos = 32511; // digital-mode pad
    // The rests match the new U and V readings, so the triggers count as released.
    s.Trigger1Rest = s.Trigger2Rest = 32511;
    Left(65535, 32767);
    Right(32767, 0);
    Tick();
    EXPECT_FALSE(s.AnalogMode);
    EXPECT_TRUE(Output().empty());
    EXPECT_EQ(s.MoveX, 1010);
    EXPECT_EQ(s.AttackY, 500 - 192);
    // Free movement still moves the cursor.
    s.MouseLocked = false;
    Tick();
    EXPECT_EQ(Output(), Lines{"mouse move 0 -10"});
}

TEST_F(SticksTest, WithoutSimulationOnlyThePreviewsFollow) {
    s.MouseLocked = false;
    Right(65535, 32767);
    Tick(3);
    const int32_t ticks = s.SpeedTicks;
    s.SimulationOn = false;
    Left(0, 0);
    Tick(4);
    // Previews are drawn with output off too, 3 + 4 = 7, while the acceleration count stands
    // still.
    EXPECT_EQ(ui.previews_drawn, 7);
    EXPECT_EQ(ui.last_left.h, -1.0f);
    EXPECT_EQ(s.SpeedTicks, ticks);
    Output();
    EXPECT_TRUE(Output().empty());
}

TEST_F(SticksTest, UnlockedAimAcceleratesUpToOnePointEightTimesTheSpeed) {
    s.MouseLocked = false;
    Right(65535, 32767);
    const std::vector<int32_t> steps = StepsOver(80);
    ASSERT_EQ(steps.size(), 80u);
    for (int t = 1; t <= 80; ++t) {
        const int32_t step = steps[t - 1];
        if (t <= 5) {
            EXPECT_EQ(step, 10) << "tick " << t;
        } else if (t <= 14) {
            EXPECT_EQ(step, 11) << "tick " << t;
        } else if (t <= 25) {
            EXPECT_EQ(step, 12) << "tick " << t;
        } else if (t == 26) {
            EXPECT_EQ(step, 13);
        } else if (t >= 75) {
            EXPECT_EQ(step, 18) << "tick " << t;
        } else {
            // steps is zero-based, so steps[t - 2] is the previous tick's step.
            EXPECT_GE(step, steps[t - 2]) << "tick " << t;
            EXPECT_LE(step, 18) << "tick " << t;
        }
    }
    EXPECT_EQ(s.CursorSpeed, 18);
}

TEST_F(SticksTest, SpeedCapRoundsAndTheDeflectionStillLengthensACornerStep) {
    s.MouseSpeed = 7;
    s.MouseLocked = false;
    Right(65535, 65535); // corner: deflection about 1.414
    Tick(100);
    EXPECT_EQ(s.SpeedTicks, 100);
    // 7 * 1.8 = 12.6 rounds to 13, and 13 * 1.414 is about 18.4, hence 18.
    EXPECT_EQ(s.CursorSpeed, 18); // 13 capped, then times the deflection
    EXPECT_EQ(host.Log().back(), HostEvent::Mouse(kMouseEventMove, 13, 13));
}

TEST_F(SticksTest, FirstFreeStepTakesTheDeflectionLength) {
    s.MouseLocked = false;
    Right(55000, 20000);
    Tick();
    // The deflection is about (0.68, -0.39), of length 0.78: speed 10 gives 7.8, rounded to 8, and
    // a step of (7, -4).
    EXPECT_EQ(Output(), Lines{"mouse move 7 -4"});
    EXPECT_EQ(s.CursorSpeed, 8);
}

TEST_F(SticksTest, ReleasingTheAimStickResetsTheAcceleration) {
    s.MouseLocked = false;
    Right(65535, 32767);
    Tick(30);
    EXPECT_EQ(s.SpeedTicks, 30);
    Right(32767, 32767);
    Tick();
    EXPECT_EQ(s.SpeedTicks, 0);
    EXPECT_EQ(s.CursorSpeed, 10);
    Right(65535, 32767);
    // Drops the events of the 31 earlier ticks, leaving just the first step after the release.
    Output();
    Tick();
    EXPECT_EQ(Output(), Lines{"mouse move 10 0"});
}

TEST_F(SticksTest, DpadModeMovesWithTheMoveStickWithoutAcceleration) {
    s.DpadMoves = true;
    Left(65535, 32767);
    const std::vector<int32_t> steps = StepsOver(40);
    ASSERT_EQ(steps.size(), 40u);
    for (int32_t step : steps) {
        EXPECT_EQ(step, 10);
    }
    EXPECT_EQ(s.SpeedTicks, 0);
}

TEST_F(SticksTest, DpadModeWithUnlockedAimCountsTwoTicksPerTick) {
    s.DpadMoves = true;
    s.MouseLocked = false;
    Left(65535, 32767);
    Right(32767, 0);
    Tick(3);
    // Each stick makes its own move and counts it: 3 ticks * 2 = 6.
    EXPECT_EQ(s.SpeedTicks, 6);
    EXPECT_EQ(Output().size(), 6u);
}

TEST_F(SticksTest, RightStickMovesSwapsTheRoles) {
    s.RightStickMoves = true;
    Right(49151, 32767); // now the move stick
    Left(32767, 65535);  // now the aim stick
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 1010 500", "cursor 960 692"}));
}

} // namespace
} // namespace quillom
