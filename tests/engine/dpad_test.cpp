// SPDX-License-Identifier: GPL-3.0-or-later
// The D-pad: direction keys, the cursor-lock toggle and walking; the trigger keys.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace quillom {
namespace {

using DpadTest = EngineTest;

TEST_F(DpadTest, DirectionTableOfTheDefaultAngles) {
    struct Case {
        uint32_t pov;
        bool up, right, down, left;
    };
    const Case cases[] = {
        {0, true, false, false, false},     {4500, true, true, false, false},
        {9000, false, true, false, false},  {13500, false, true, true, false},
        {18000, false, false, true, false}, {22500, false, false, true, true},
        {27000, false, false, false, true}, {31500, true, false, false, true},
        {36000, true, false, false, true},  {65535, false, false, false, false},
    };
    for (const Case& c : cases) {
        Pad().dwPOV = c.pov;
        Tick();
        EXPECT_EQ(s.PovUpHeld, c.up) << c.pov;
        EXPECT_EQ(s.PovRightHeld, c.right) << c.pov;
        EXPECT_EQ(s.PovDownHeld, c.down) << c.pov;
        EXPECT_EQ(s.PovLeftHeld, c.left) << c.pov;
        Pad().dwPOV = 65535;
        Tick();
    }
}

TEST_F(DpadTest, DirectionKeysGoDownAndUpOncePerPress) {
    Pad().dwPOV = 4500;
    Tick(3);
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 84 down", "key 67 down", "key 84 up", "key 67 up"}));
}

TEST_F(DpadTest, DownTogglesTheCursorLockWithoutAKey) {
    Pad().dwPOV = 18000;
    Tick();
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_TRUE(Output().empty());
    EXPECT_FALSE(s.MouseLocked);
    EXPECT_EQ(ui.Changes(&MapperState::MouseLocked), 1);
    Pad().dwPOV = 18000;
    Tick();
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_TRUE(s.MouseLocked);
    EXPECT_EQ(ui.Changes(&MapperState::MouseLocked), 2);
}

TEST_F(DpadTest, ReleaseOfDownActsByTheModeAtTheRelease) {
    Pad().dwPOV = 18000;
    Tick(); // taken without movement mode: no key
    s.DpadMoves = true;
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), Lines{"key 74 up"});
    EXPECT_TRUE(s.MouseLocked);

    Press(9);
    Pad().dwPOV = 18000;
    Tick(); // taken in movement mode with button 9: key down
    s.DpadMoves = false;
    Release(9);
    Pad().dwPOV = 65535;
    Tick();
    // Without movement mode the release toggles the lock; the key that went down still comes
    // up, so the mode switch in between cannot leave it stuck.
    EXPECT_EQ(Output(), (Lines{"key 18 down", "key 74 down", "key 18 up", "key 74 up"}));
    EXPECT_FALSE(s.MouseLocked);
    EXPECT_FALSE(s.PovDownKeySent);
}

TEST_F(DpadTest, WalkingTargetsOfTheDefaultAngles) {
    s.DpadMoves = true;
    struct Case {
        uint32_t pov;
        int32_t x, y;
    };
    // Only straight up lies at the full radius; the others at 0.707 of it.
    const Case cases[] = {
        {0, 960, 450},     {4500, 995, 465},  {9000, 995, 500},  {13500, 995, 535},
        {18000, 960, 535}, {22500, 925, 535}, {27000, 925, 500}, {31500, 925, 465},
    };
    for (const Case& c : cases) {
        Pad().dwPOV = c.pov;
        Tick();
        const Lines out = Output();
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), "cursor " + std::to_string(c.x) + " " + std::to_string(c.y))
            << c.pov;
    }
    Output();
    Pad().dwPOV = 36000; // not a walking direction, but up's key needs button 9
    Tick();
    EXPECT_EQ(Output(), Lines{"key 87 up"});
}

TEST_F(DpadTest, WalkingHoldsTheFollowKeyAndPlacesEveryTick) {
    s.DpadMoves = true;
    Pad().dwPOV = 9000;
    Tick(2);
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 995 500", "key 87 down", "cursor 995 500", "key 87 up"}));
}

TEST_F(DpadTest, Button9TurnsWalkingIntoDirectionKeys) {
    s.DpadMoves = true;
    Pad().dwPOV = 9000;
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 995 500", "key 87 down"}));
    Press(9);
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 18 down", "key 67 down", "key 87 up"}));
    Release(9);
    Tick();
    // The right key stays down until the D-pad leaves right; walking resumes at once.
    EXPECT_EQ(Output(), (Lines{"key 18 up", "cursor 995 500", "key 87 down"}));
    Pad().dwPOV = 65535;
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 67 up", "key 87 up"}));
}

TEST_F(DpadTest, AutoButton9NeverSuppressesWalking) {
    s.DpadMoves = true;
    s.ButtonAuto[9] = true;
    Press(9);
    Pad().dwPOV = 0;
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 18 down", "key 18 up", "cursor 960 450", "key 87 down"}));
}

TEST_F(DpadTest, WalkingOverridesTheAttackPlacementOfTheSameTick) {
    s.DpadMoves = true;
    Pad().dwRpos = 65535;
    Pad().dwPOV = 27000;
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 1152 500", "cursor 925 500", "key 87 down"}));
}

TEST_F(DpadTest, CoincidingCustomAnglesLetTheEarlierRowWin) {
    s.DpadMoves = true;
    s.PovAngles[2] = 0; // PA[1] == PA[2] == mean of both
    Pad().dwPOV = 0;
    Tick();
    EXPECT_EQ(host.Log().front(), HostEvent::Cursor(960, 450));
}

TEST_F(DpadTest, HandEditedAnglesAndRadiusStaySafe) {
    s.DpadMoves = true;
    s.WalkRadius = INT32_MAX;
    s.CentreY = -100;
    Pad().dwPOV = 0;
    Tick();
    // The straight-up target does not fit in int32: no placement, but the walk still holds
    // the follow key.
    EXPECT_EQ(Output(), Lines{"key 87 down"});

    s.PovAngles[2] = INT32_MAX;
    s.PovAngles[3] = INT32_MAX;
    s.PovAngles[4] = INT32_MIN;
    s.PovAngles[5] = INT32_MIN;
    s.PovUpKey = 1000;
    for (uint32_t pov : {65535u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
        Pad().dwPOV = pov;
        Tick();
    }
    // 0x7FFFFFFF equals the mean of angles 2 and 3: a walking direction (right-down).
    EXPECT_TRUE(s.FollowHeld);
}

TEST_F(DpadTest, TriggerKeysFollowTheirAxes) {
    s.TriggerKey1 = 70;
    s.TriggerKey2 = 71;
    Pad().dwUpos = 32768; // one unit from rest counts as pulled
    Pad().dwVpos = 0;
    Tick(2);
    Pad().dwUpos = 32767;
    Pad().dwZpos = 0; // Z is the right stick here, not a trigger
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 70 down", "key 71 down", "cursor 960 308", "key 70 up"}));
    // With ExtendedAxis, trigger 1 follows Z against the rest captured earlier.
    s.ExtendedAxis = true;
    Tick();
    EXPECT_EQ(Output(), Lines{"key 70 down"});
}

TEST_F(DpadTest, UnboundTriggerSendsVirtualKeyZero) {
    Pad().dwVpos = 100;
    Tick();
    Pad().dwVpos = 32767;
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 0 down", "key 0 up"}));
}

} // namespace
} // namespace quillom
