// SPDX-License-Identifier: GPL-3.0-or-later
// The 50 ms holds: the follow key and the stick auto-attack.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace quillom {
namespace {

// Drives the hold expiry with raw stick positions and checks the exact key and mouse events it
// sends. Each pass turns the sticks into targets around the centre, presses or releases on a
// change, and remembers what it holds in FollowHeld, AutoAttackHeld and ShiftAttackHeld, so a
// repeated pass on the same input sends nothing. Output hands over the events since its last call,
// which is why some tests call it just to discard those of their setup.
class HoldsTest : public EngineTest {
protected:
    void Move(uint32_t x) { Pad().dwXpos = x; }
    void Aim(uint32_t r) { Pad().dwRpos = r; }
};

TEST_F(HoldsTest, FollowKeyFollowsTheMoveStick) {
    Move(65535);
    Holds();
    Holds();
    EXPECT_EQ(Output(), Lines{"key 87 down"});
    EXPECT_TRUE(s.FollowHeld);
    Move(32767);
    Holds();
    EXPECT_EQ(Output(), Lines{"key 87 up"});
    EXPECT_FALSE(s.FollowHeld);
}

TEST_F(HoldsTest, DeadZoneFollowsTheWalkRadius) {
    Move(32767 + 327); // 50 * 327 / 32767 is just under a half
    Holds();
    EXPECT_TRUE(Output().empty());
    // 50 * 328 / 32767 is 0.5005, which rounds to a target one pixel off the centre, and that is
    // enough to press the key.
    Move(32767 + 328);
    Holds();
    EXPECT_EQ(Output(), Lines{"key 87 down"});
}

TEST_F(HoldsTest, TargetsAreTheRawStickTargetsOfThisRead) {
    Move(49151);
    Aim(49151);
    Holds();
    // 49151 is half deflection, so the targets are 960 + 25 and 960 + 96. Projection would have
    // put them at 1010 and 1152.
    EXPECT_EQ(s.MoveX, 985); // not projected onto the circle
    EXPECT_EQ(s.AttackX, 1056);
}

TEST_F(HoldsTest, AttackSequences) {
    struct Case {
        const char* name;
        bool ranged;
        bool right_click_latched;
        Lines press;
        Lines release;
    };
    const Case cases[] = {
        {"melee", false, false, {"mouse rightdown"}, {"mouse rightup"}},
        {"ranged",
         true,
         false,
         {"key 16 down", "mouse leftdown"},
         {"key 16 up", "mouse leftup", "mouse rightup"}},
        {"ranged with the right click button held", true, true, {}, {"mouse rightup"}},
    };
    // The cases share one state, so each must end with the aim at rest and both attack flags down
    // before the next begins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.RangedMode = c.ranged;
        s.Latched[6] = c.right_click_latched;
        Aim(65535);
        Holds();
        Holds();
        EXPECT_EQ(Output(), c.press);
        EXPECT_TRUE(s.AutoAttackHeld);
        Aim(32767);
        Holds();
        EXPECT_EQ(Output(), c.release);
        EXPECT_FALSE(s.AutoAttackHeld);
        EXPECT_FALSE(s.ShiftAttackHeld);
    }
}

// The first pass sets AutoAttackHeld although it presses nothing, and an attack starts only while
// that flag is down. Letting go of the right click is therefore not enough: the aim has to return
// first.
TEST_F(HoldsTest, HeldRightClickDefersTheShiftAttackUntilTheAimReturns) {
    s.RangedMode = true;
    s.Latched[6] = true;
    Aim(65535);
    Holds();
    s.Latched[6] = false; // the right click button is let go, aim still deflected
    Holds();
    EXPECT_TRUE(Output().empty());
    Aim(32767);
    Holds();
    Aim(65535);
    Holds();
    EXPECT_EQ(Output(), (Lines{"mouse rightup", "key 16 down", "mouse leftdown"}));
}

// The ranged release must clear ShiftAttackHeld. A flag left over from it would add key 16 and
// left button releases to the melee one.
TEST_F(HoldsTest, MeleeReleaseAfterARangedAttackSendsOnlyTheRightUp) {
    s.RangedMode = true;
    Aim(65535);
    Holds();
    Aim(32767);
    Holds();
    s.RangedMode = false;
    Aim(65535);
    Holds();
    Output();
    Aim(32767);
    Holds();
    EXPECT_EQ(Output(), Lines{"mouse rightup"});
}

TEST_F(HoldsTest, UnlockingTheCursorReleasesAndPreventsTheAttack) {
    Aim(65535);
    Holds();
    // Unlike switching StickAutoAttack off, unlocking ends a held attack on the next pass with the
    // aim still deflected.
    s.MouseLocked = false;
    Holds();
    Holds();
    EXPECT_EQ(Output(), (Lines{"mouse rightdown", "mouse rightup"}));
}

TEST_F(HoldsTest, AttackSwitchedOffWhileHeldIsStillReleasedWhenTheAimReturns) {
    s.RangedMode = true;
    Aim(65535);
    Holds();
    s.StickAutoAttack = false;
    Holds();
    EXPECT_EQ(Output(), (Lines{"key 16 down", "mouse leftdown"}));
    EXPECT_TRUE(s.AutoAttackHeld);
    Aim(32767);
    Holds();
    EXPECT_EQ(Output(), (Lines{"key 16 up", "mouse leftup", "mouse rightup"}));
    EXPECT_FALSE(s.AutoAttackHeld);
    Aim(65535);
    Holds();
    EXPECT_TRUE(Output().empty()); // off: no new attack
}

TEST_F(HoldsTest, DpadModeLeavesTheFollowKeyAlone) {
    s.DpadMoves = true;
    Move(65535);
    Aim(65535);
    Holds();
    EXPECT_EQ(Output(), Lines{"mouse rightdown"});
    EXPECT_FALSE(s.FollowHeld);
}

TEST_F(HoldsTest, FailedReadChangesNothing) {
    Move(65535);
    Holds();
    Output();
    // A failed read must not pass for a centred stick. MoveX keeps 960 + 50 from the last good
    // read.
    host.SetPadFailing(0, true);
    Move(32767);
    Holds();
    EXPECT_TRUE(Output().empty());
    EXPECT_TRUE(s.FollowHeld);
    EXPECT_EQ(s.MoveX, 1010);
}

TEST_F(HoldsTest, HandEditedCodesAndButtonsStayInBounds) {
    s.FollowKey = 300;
    s.RangedMode = true;
    // None of these is a button number from 1 to 32, so none can count as a latched right click
    // and the ranged press goes out in full.
    for (int32_t button : {0, -5, 33, 1000}) {
        s.RightClickButton = button;
        Move(65535);
        Aim(65535);
        Holds();
        // The key that cannot be sent is skipped; the flag still follows.
        EXPECT_TRUE(s.FollowHeld);
        EXPECT_EQ(Output(), (Lines{"key 16 down", "mouse leftdown"}));
        Move(32767);
        Aim(32767);
        Holds();
        EXPECT_FALSE(s.FollowHeld);
        Output();
    }
}

} // namespace
} // namespace quillom
