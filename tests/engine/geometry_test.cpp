// SPDX-License-Identifier: GPL-3.0-or-later
// Centre tracking, the attack radius, projections onto the circles, step rescaling and the
// live radius adjustment.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/numeric.h"
#include "engine_fixture.h"
#include "host/sim/sim_host.h"
#include "support/fake_view.h"

namespace quillom {
namespace {

// Rounding comes first and the range check applies to the rounded value: 2147483647.5 is a tie
// whose even neighbour is 2147483648, one past int32, so there is no result. NaN and infinity give
// none either.
TEST(RoundToInt32, TiesGoToTheEvenNeighbour) {
    struct Case {
        double in;
        std::optional<int32_t> out;
    };
    const Case cases[] = {
        {10.5, 10},
        {11.5, 12},
        {-2.5, -2},
        {-3.5, -4},
        {682.5, 682},
        {344.5, 344},
        {0.49999, 0},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.0, -2147483648},
        {-2147483648.6, std::nullopt},
        {1e300, std::nullopt},
        {std::nan(""), std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
    }
}

// CentreY is expected 40 above half the height: 1080 gives 540 - 40 = 500, and 769 gives 384.5 -
// 40 = 344.5, rounded to 344. The attack radius is a percentage of CentreX, not of the clip's
// width: 20 percent of 960 is 192.
TEST(TrackCentre, CentreAndAttackRadiusFromTheClipRectangle) {
    struct Case {
        int32_t right, bottom, percent;
        int32_t centre_x, centre_y, attack_radius;
    };
    const Case cases[] = {
        {1920, 1080, 20, 960, 500, 192},
        {1365, 769, 20, 682, 344, 136}, // both halves go to the even neighbour
        {1365, 769, 15, 682, 344, 102}, // 102.3
        {800, 600, 100, 400, 260, 400},
    };
    for (const Case& c : cases) {
        MapperState s = StartedState();
        s.AttackPercent = c.percent;
        test::FakeView ui(s);
        SimHost host;
        host.SetClip({0, 0, c.right, c.bottom});
        TrackCentre(s, host);
        EXPECT_EQ(s.CentreX, c.centre_x) << c.right;
        EXPECT_EQ(s.CentreY, c.centre_y) << c.bottom;
        EXPECT_EQ(s.AttackRadius, c.attack_radius) << c.right << " at " << c.percent << "%";
    }
}

// The values expected here are the ones StartedState leaves: with CentreTracked off neither the
// centre nor the radius may be derived from the clip.
TEST(TrackCentre, DoesNothingOnceTheCentreIsFixed) {
    MapperState s = StartedState();
    test::FakeView ui(s);
    SimHost host;
    s.CentreTracked = false;
    TrackCentre(s, host);
    EXPECT_EQ(s.CentreX, 0);
    EXPECT_EQ(s.CentreY, 0);
    EXPECT_EQ(s.AttackRadius, 200);
}

TEST(RecomputeAttackRadius, UsesThePercentTakenNotAStoredOneOutsideTheRange) {
    MapperState s = StartedState();
    s.AttackPercent = 150; // not taken: the percent taken stays the range's lowest, 10
    test::FakeView ui(s);
    s.CentreX = 960;
    // The radius comes from AttackPercentInRange: 960 * 10 / 100 = 96, where the stored 150 would
    // give 1440. The stored value itself is not corrected.
    RecomputeAttackRadius(s);
    EXPECT_EQ(s.AttackPercentInRange, 10);
    EXPECT_EQ(s.AttackPercent, 150);
    EXPECT_EQ(s.AttackRadius, 96);
}

// The limit is on the product before the division by 100. Even at 10 percent it is 20000000000,
// too large for int32, although the radius of 200000000 would fit. The previous radius, 77, has to
// survive.
TEST(RecomputeAttackRadius, ProductBeyondInt32IsSkipped) {
    MapperState s = StartedState();
    test::FakeView ui(s);
    s.CentreX = 2000000000; // a cursor far off any screen, set as the centre
    s.AttackRadius = 77;
    RecomputeAttackRadius(s);
    EXPECT_EQ(s.AttackRadius, 77);
}

// Offsets are relative to the centre, before and after the projection.
struct ProjectionCase {
    int32_t dx, dy, radius;
    int32_t want_dx, want_dy;
};

TEST(ProjectMoveTarget, LandsOnTheCircleInTheTargetsDirection) {
    const ProjectionCase cases[] = {
        {3, 4, 50, 30, 40},     {-1, 0, 50, -50, 0}, {0, -2, 50, 0, -50}, {1, 0, 50, 50, 0},
        {-3, -4, 50, -30, -40}, {7, 7, 50, 35, 35},  {0, 5, 24, 0, 24},   {-200, 1, 140, -140, 1},
    };
    for (const ProjectionCase& c : cases) {
        MapperState s = StartedState();
        s.CentreX = 960;
        s.CentreY = 500;
        s.WalkRadius = c.radius;
        s.MoveX = 960 + c.dx;
        s.MoveY = 500 + c.dy;
        ProjectMoveTarget(s);
        EXPECT_EQ(s.MoveX - 960, c.want_dx) << c.dx << "," << c.dy;
        EXPECT_EQ(s.MoveY - 500, c.want_dy) << c.dx << "," << c.dy;
    }
}

TEST(ProjectAttackTarget, UsesTheAttackRadiusAndLeavesTheMoveTarget) {
    MapperState s = StartedState();
    s.CentreX = 400;
    s.CentreY = 300;
    s.AttackRadius = 80;
    s.MoveX = 401;
    s.MoveY = 300;
    s.AttackX = 397;
    s.AttackY = 304;
    // The attack offset (-3, 4) has length 5, so radius 80 scales it by 16 to (-48, 64). The move
    // target is one unit from the centre, so projecting it by mistake would show in MoveX.
    ProjectAttackTarget(s);
    EXPECT_EQ(s.AttackX, 400 - 48);
    EXPECT_EQ(s.AttackY, 300 + 64);
    EXPECT_EQ(s.MoveX, 401);
}

// The difference is 4000000000. Both coordinates must stay, including MoveY, whose own difference
// from the centre is small.
TEST(ProjectMoveTarget, TargetTooFarFromTheCentreStaysPut) {
    MapperState s = StartedState();
    s.CentreX = -2000000000;
    s.MoveX = 2000000000; // the difference does not fit in int32
    s.MoveY = 5;
    ProjectMoveTarget(s);
    EXPECT_EQ(s.MoveX, 2000000000);
    EXPECT_EQ(s.MoveY, 5);
}

// A step with both parts is scaled to length r: (3, -4) has length 5, so r 10 doubles it to (6,
// -8). Rounding is per axis, so (5, 5) at r 10 becomes (7, 7), from 7.07 each.
TEST(RescaleStep, KeepsTheQuadrantAndTakesTheLength) {
    struct Case {
        int32_t dx, dy, r, want_dx, want_dy;
    };
    const Case cases[] = {
        {7, 0, 3, 7, 0},      // dy 0: untouched, whatever r is
        {-7, 0, 99, -7, 0},   //
        {3, -4, 10, 6, -8},   //
        {7, -4, 8, 7, -4},    //
        {0, 5, 12, 0, 12},    //
        {5, 5, 10, 7, 7},     // dx = dy: both signs kept, length about r
        {-5, -5, 10, -7, -7}, //
        {-3, 3, 20, -14, 14}, //
        {2, 2, 0, 0, 0},      //
    };
    for (const Case& c : cases) {
        // RescaleStep changes its arguments in place, so it gets copies and the case keeps the
        // input for the failure message.
        int32_t dx = c.dx;
        int32_t dy = c.dy;
        RescaleStep(dx, dy, c.r);
        EXPECT_EQ(dx, c.want_dx) << c.dx << "," << c.dy << " r " << c.r;
        EXPECT_EQ(dy, c.want_dy) << c.dx << "," << c.dy << " r " << c.r;
    }
}

// 32767 is an axis at rest, so a test moves one axis of a stick by passing 32767 for the other.
class AdjustRadiiTest : public EngineTest {
protected:
    void PushAim(uint32_t r, uint32_t z) {
        Pad().dwRpos = r;
        Pad().dwZpos = z;
    }
    void PushMove(uint32_t x, uint32_t y) {
        Pad().dwXpos = x;
        Pad().dwYpos = y;
    }
};

TEST_F(AdjustRadiiTest, AimRightRaisesTheAttackPercentOnePerTick) {
    Press(9);
    PushAim(65535, 32767);
    Tick(10);
    EXPECT_EQ(s.AttackPercent, 30);
    EXPECT_EQ(s.AttackPercentInRange, 30);
    // The window is told of each step; at the top of the range there are none.
    EXPECT_EQ(ui.Changes(&MapperState::AttackPercent), 10);
    EXPECT_EQ(s.AttackRadius, 288); // 960 * 30 / 100
    // The percent goes from 30 to 100 in the first 70 of these ticks; with the 10 steps before,
    // that makes 80 changes, and the other 130 ticks report none.
    Tick(200);
    EXPECT_EQ(s.AttackPercent, 100);
    EXPECT_EQ(ui.Changes(&MapperState::AttackPercent), 80);
    PushAim(0, 32767);
    Tick(200);
    EXPECT_EQ(s.AttackPercent, 10);
}

TEST_F(AdjustRadiiTest, WalkRadiusStaysWithinItsLimits) {
    Press(9);
    // Both fields are set because a step counts from the radius taken, not from the stored one
    // alone.
    s.WalkRadius = s.WalkRadiusInRange = 140;
    PushMove(65535, 32767);
    Tick(3);
    EXPECT_EQ(s.WalkRadius, 140);
    s.WalkRadius = s.WalkRadiusInRange = 24;
    PushMove(0, 32767);
    Tick(3);
    EXPECT_EQ(s.WalkRadius, 24);
}

TEST_F(AdjustRadiiTest, ClampsAStoredRadiusTheBarRefused) {
    s.WalkRadius = 300; // hand-edited, not taken: the radius taken stays 50
    Press(9);
    PushMove(65535, 32767);
    Tick();
    // The step is 50 + 1, counted from the radius taken; the stored 300 is overwritten.
    EXPECT_EQ(s.WalkRadius, 51);
    s.WalkRadius = 5;
    s.WalkRadiusInRange = 24;
    PushMove(0, 32767);
    Tick();
    // At the lower limit there is no step left to take, yet the stored 5 is still replaced by 24.
    EXPECT_EQ(s.WalkRadius, 24);
}

TEST_F(AdjustRadiiTest, SticksStraightUpChangeNoRadiusButRederiveTheAttackRadius) {
    Press(9);
    PushAim(32767, 0);
    PushMove(32767, 65535);
    s.AttackRadius = 200;
    Tick(5);
    EXPECT_EQ(s.AttackPercent, 20);
    EXPECT_EQ(s.WalkRadius, 50);
    // With button 9 held the radius is worked out again without any step: 960 * 20 / 100 = 192
    // replaces the 200 set above.
    EXPECT_EQ(s.AttackRadius, 192);
}

TEST_F(AdjustRadiiTest, YieldsAfterEachBarStepAndNothingWithoutButton9) {
    PushAim(65535, 32767);
    PushMove(65535, 32767);
    Tick();
    EXPECT_EQ(ui.yields, 0);
    EXPECT_EQ(s.AttackPercent, 20);
    Press(9);
    const int before = ui.yields;
    Tick();
    // One yield for the newly latched button 9, one per step of a radius.
    EXPECT_EQ(ui.yields - before, 3);
}

// Everything let go at a yield of the tick (output switched off, another pad, the program's
// end) ends the buttons' dispatch, but not the radius steps: they hold nothing, and each step
// is taken as before. Nothing stays held.
TEST_F(AdjustRadiiTest, AReleaseAtAYieldLetsTheTicksStepsGoOn) {
    struct Case {
        const char* name;
        int ticks_before; // with button 9 held
        int yields;
        int32_t percent;
        int32_t attack_radius;
        int32_t walk;
    };
    const Case cases[] = {
        {"at button 9's new press", 0, 3, 21, 202, 51}, // 960 * 21 / 100
        {"at the attack step", 1, 2, 22, 211, 52},      // 960 * 22 / 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with output off.
        SetSimulationOn(s, host, true);
        Pad() = RestingPadReading();
        Tick(); // lets go of button 9
        // Ticks of the case before moved both radii, so each case starts again from 20 and 50.
        s.AttackPercent = s.AttackPercentInRange = 20;
        s.WalkRadius = s.WalkRadiusInRange = 50;
        RecomputeAttackRadius(s);
        Press(9);
        PushAim(65535, 32767);
        PushMove(65535, 32767);
        // With 0 ticks, button 9 is still a new press in the tick under test, and its yield comes
        // first. After 1 tick it is already latched, so the first yield is the attack step's, and
        // that earlier tick has taken the percent to 21 and the walk radius to 51.
        Tick(c.ticks_before);
        const int before = ui.yields;
        ui.on_yield = [&] {
            ui.on_yield = nullptr;
            SetSimulationOn(s, host, false);
        };
        Tick();
        EXPECT_EQ(ui.yields - before, c.yields);
        EXPECT_EQ(s.AttackPercent, c.percent);
        EXPECT_EQ(s.AttackRadius, c.attack_radius);
        EXPECT_EQ(s.WalkRadius, c.walk);
        // The mark of a release within a tick must be gone when that tick ends.
        EXPECT_FALSE(s.ReleasedInTick);
        EXPECT_FALSE(AnythingHeld(s));
        Tick(); // output off: the steps go on
        EXPECT_EQ(s.AttackPercent, c.percent + 1);
        EXPECT_EQ(s.WalkRadius, c.walk + 1);
    }
}

} // namespace
} // namespace quillom
