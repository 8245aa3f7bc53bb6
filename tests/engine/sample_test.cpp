// SPDX-License-Identifier: GPL-3.0-or-later
// Sample decoding and the main tick's order, guard and failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine_fixture.h"

namespace quillom {
namespace {

// Checks how one pad sample becomes engine state and what a main tick does with it. Raw axes are
// normalised around a centre, button bits are spread into Pressed, and the sticks are read through
// the swap settings. The tick tests follow the path from poll to output: a busy flag turns away a
// nested tick, a failed poll leaves the decoded state as it was, and a good one runs the stages in
// a fixed order. The last tests check what the start-up values and restored defaults set and what
// they leave.
TEST(NormaliseAxis, KeepsTheThirtyTwoBitRounding) {
    EXPECT_EQ(NormaliseAxis(0, 32767, 32767), -1.0f);
    EXPECT_EQ(NormaliseAxis(32767, 32767, 32767), 0.0f);
    // Full deflection goes slightly past 1, since 65535 - 32767 is 32768, one more than the span.
    // Rounded to a float, 32768 / 32767 is exactly 1 + 2^-15.
    EXPECT_EQ(double(NormaliseAxis(65535, 32767, 32767)), 1.000030517578125);
    EXPECT_EQ(double(NormaliseAxis(49151, 32767, 32767)), 0.5000152587890625);
    // Out-of-range raw values from a strange driver normalise without overflow.
    EXPECT_GT(NormaliseAxis(int32_t(0xFFFFFFFFu), 32767, 32767), -1.1f);
    // The distance from the centre is -2147516415, which does not fit in int32. Divided by the
    // span it is about -65539.
    EXPECT_LT(NormaliseAxis(INT32_MIN, 32767, 32767), -65536.0f);
}

TEST(DecodeButtons, BitKMinusOneIsButtonK) {
    struct Case {
        uint32_t bits;
        std::vector<int> pressed;
    };
    const Case cases[] = {{5, {1, 3}}, {0x80000000u, {32}}, {0, {}}, {0x100, {9}}};
    for (const Case& c : cases) {
        MapperState s;
        // Starting with every button pressed shows that clear bits release their buttons as well.
        // 0x100 is bit 8 and so gives button 9.
        s.Pressed.Fill(true);
        DecodeButtons(s, c.bits);
        for (int k = 1; k <= kPadButtons; ++k) {
            const bool want = std::find(c.pressed.begin(), c.pressed.end(), k) != c.pressed.end();
            EXPECT_EQ(s.Pressed[k], want) << "bits " << c.bits << " button " << k;
        }
    }
}

// One axis at 32511 still counts as analog, since a stick can pass through that value. It takes
// two, and the cases use different axes to show that no fixed pair is meant.
TEST(AxesLookAnalog, TwoAxesAt32511MeanDigitalMode) {
    JoyInfoEx in = RestingPadReading();
    EXPECT_TRUE(AxesLookAnalog(in));
    in.dwVpos = 32511;
    EXPECT_TRUE(AxesLookAnalog(in));
    in.dwXpos = 32511;
    EXPECT_FALSE(AxesLookAnalog(in));
    in = RestingPadReading();
    in.dwZpos = in.dwRpos = in.dwUpos = 32511;
    EXPECT_FALSE(AxesLookAnalog(in));
}

TEST(ReadStick, SwapsRolesAndExtendedAxis) {
    MapperState s = StartedState();
    s.Sample = RestingPadReading();
    s.Sample.dwXpos = 0;     // left horizontal
    s.Sample.dwYpos = 65535; // left vertical
    s.Sample.dwRpos = 49151;
    s.Sample.dwZpos = 16383;
    s.Sample.dwUpos = 0;

    StickReading left = ReadStick(s, Stick::Left);
    EXPECT_EQ(left.h, -1.0f);
    EXPECT_GT(left.v, 1.0f);
    // The deflection is not limited to 1: a full diagonal reaches the square root of 2.
    EXPECT_NEAR(left.deflection, std::sqrt(2.0), 1e-4);

    s.SwapLeftAxes = true;
    // This setting makes the left stick the aiming one, but ReadStick goes by the physical stick,
    // so Stick::Left still reads the same two raw axes.
    s.RightStickMoves = true;
    EXPECT_EQ(AimStick(s), Stick::Left);
    left = ReadStick(s, Stick::Left);
    EXPECT_GT(left.h, 1.0f); // dwYpos is now horizontal
    EXPECT_EQ(left.v, -1.0f);

    StickReading right = ReadStick(s, Stick::Right);
    EXPECT_NEAR(right.h, 0.5, 1e-4);
    EXPECT_NEAR(right.v, -0.5, 1e-4);
    s.ExtendedAxis = true;
    right = ReadStick(s, Stick::Right);
    EXPECT_EQ(right.v, -1.0f); // dwUpos instead of dwZpos
    // The swap acts after the extended axis has replaced dwZpos, so it is dwUpos that becomes
    // horizontal.
    s.SwapRightAxes = true;
    right = ReadStick(s, Stick::Right);
    EXPECT_EQ(right.h, -1.0f); // dwUpos horizontal, dwRpos vertical
    EXPECT_NEAR(right.v, 0.5, 1e-4);
}

using MainTickTest = EngineTest;

TEST_F(MainTickTest, RunsTheStagesInOrder) {
    // One output from each dispatch stage, in one tick: trigger key, button key, D-pad key,
    // and the click button, with the stick placement before them.
    s.TriggerKey1 = 70;
    // With the rest position at 32767, a raw value of 40000 reads as a pull.
    s.Trigger1Rest = 32767;
    Pad().dwUpos = 40000;
    Press(1);
    Press(5);
    Pad().dwPOV = 9000;
    Pad().dwXpos = 65535;
    Tick();
    // The cursor's x is the centre 960 plus the walk radius 50. Comparing the whole list makes a
    // moved stage fail here even when each event is still sent.
    EXPECT_EQ(Output(), (Lines{"cursor 1010 500", "key 70 down", "key 49 down", "key 67 down",
                               "mouse leftdown"}));
    EXPECT_EQ(ui.pad_state_shown, 1);
    EXPECT_EQ(ui.previews_drawn, 1);
}

TEST_F(MainTickTest, NestedTickDuringAYieldIsTurnedAway) {
    int nested = 0;
    ui.on_yield = [&] {
        ++nested;
        // The busy flag has to be up before the tick first yields. Without it this call would poll
        // again and could yield back into this same callback.
        MainTick(s, host, ui);
        EXPECT_TRUE(s.TickBusy);
    };
    Press(1);
    const uint64_t reads = host.PadReads();
    Tick();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(host.PadReads() - reads, 1u); // the nested tick did not poll
    EXPECT_FALSE(s.TickBusy);
    EXPECT_EQ(Output(), Lines{"key 49 down"});
}

TEST_F(MainTickTest, NoPadOrAFailedPollDoesNothing) {
    Press(1);
    Pad().dwXpos = 65535;
    s.PadId = kNoPad;
    Tick(3);
    EXPECT_EQ(ui.pad_state_shown, 0);
    // The button is down on the pad, but without a pad number nothing is polled or decoded.
    EXPECT_FALSE(s.Pressed[1]);
    EXPECT_TRUE(Output().empty());

    s.PadId = 0;
    host.SetPadFailing(0, true);
    Tick(3);
    EXPECT_EQ(ui.pad_state_shown, 0);
    EXPECT_FALSE(s.AnalogMode);
    EXPECT_TRUE(Output().empty());
    EXPECT_FALSE(s.TickBusy);
}

TEST_F(MainTickTest, UnpluggedPadLetsGoOfItsKeyAtTheFirstFailedPoll) {
    Press(3);
    Tick();
    EXPECT_EQ(Output(), Lines{"key 51 down"});
    host.UnplugPad(0);
    // The button is let go while the pad is away, so reattaching presses nothing. One still down
    // at that point would press again. Ten failed polls give a single key-up because the first
    // clears the latch.
    Release(3);
    Tick(10);
    EXPECT_EQ(Output(), Lines{"key 51 up"});
    EXPECT_FALSE(s.Latched[3]);
    host.SetPadAttached(0, true);
    Tick();
    EXPECT_TRUE(Output().empty());
}

TEST_F(MainTickTest, AnalogModeFollowsEachSuccessfulPoll) {
    Tick();
    EXPECT_TRUE(s.AnalogMode);
    Pad().dwXpos = Pad().dwYpos = 32511;
    Tick();
    EXPECT_FALSE(s.AnalogMode);
    host.SetPadFailing(0, true);
    // The axes would look analog again, so the flag would turn true if a failed poll were judged.
    Pad().dwXpos = 32767;
    Tick();
    EXPECT_FALSE(s.AnalogMode); // kept from the last good poll
}

// Adjusting the radii does not depend on output, so the percent goes from 20 to 21. Button 1 is
// shown but not latched, which means no key-up is owed for it later.
TEST_F(MainTickTest, WithoutSimulationOnlyTheViewAndTheRadiiFollowThePad) {
    s.SimulationOn = false;
    Press(1);
    Press(9);
    Pad().dwRpos = 65535;
    Tick();
    EXPECT_TRUE(Output().empty());
    EXPECT_EQ(ui.pad_state_shown, 1);
    EXPECT_EQ(ui.previews_drawn, 1);
    EXPECT_FALSE(s.Latched[1]);
    EXPECT_EQ(s.AttackPercent, 21);
}

TEST(RestoreDefaults, LeavesLiveStateAndHeldKeysAlone) {
    MapperState s = StartedState();
    s.MouseSpeed = 20;
    s.FollowKey = 69;
    s.FollowHeld = true;
    s.CentreX = 123;
    s.AttackRadius = 5;
    s.MouseLocked = false;
    s.PadId = 2;
    s.ButtonKeys[20] = 77;
    s.ButtonAuto[3] = true;
    s.PovAngles[3] = 1;
    RestoreDefaults(s);
    EXPECT_EQ(s.MouseSpeed, 20);
    EXPECT_TRUE(s.FollowHeld);
    EXPECT_EQ(s.FollowKey, 87);
    EXPECT_EQ(s.CentreX, 123);
    // 200 is a fixed default, not derived from the centre that was kept: 123 * 20 / 100 would be
    // about 25. The two agree again only once the radius is recomputed.
    EXPECT_EQ(s.AttackRadius, 200);
    EXPECT_TRUE(s.MouseLocked);
    EXPECT_EQ(s.PadId, 2);
    EXPECT_EQ(s.ButtonKeys[20], 0);
    EXPECT_FALSE(s.ButtonAuto[3]);
    EXPECT_EQ(s.PovAngles[3], 18000);
    EXPECT_EQ(s.WalkRadiusMax, 140);
    const int32_t keys[] = {49, 50, 51, 52, 0, 0, 32, 81, 18, 27, 90, 9};
    for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(s.ButtonKeys[k], keys[k - 1]) << k;
    }
}

// Restoring puts the follow key back to 87 while 69 is down. The release has to use the code
// remembered at the press, or 69 would stay down.
TEST(RestoreDefaults, ReleaseAfterwardsSendsTheFollowKeyThatWentDown) {
    MapperState s = StartedState();
    test::FakeView ui(s);
    SimHost host;
    host.PlugPad(0, RestingPadReading());
    s.PadId = 0;
    TrackCentre(s, host);
    s.FollowKey = 69;
    host.PadReading(0).dwXpos = 65535;
    UpdateHolds(s, host);
    RestoreDefaults(s);
    host.PadReading(0).dwXpos = 32767;
    UpdateHolds(s, host);
    ASSERT_EQ(host.Log().size(), 2u);
    EXPECT_EQ(host.Log()[0], HostEvent::KeyDown(69));
    EXPECT_EQ(host.Log()[1], HostEvent::KeyUp(69));
}

TEST(ApplyStartupValues, PreparesTheSampleAndAxisConstants) {
    MapperState s;
    ApplyStartupValues(s, 10);
    EXPECT_EQ(s.Sample.dwSize, 64u);
    EXPECT_EQ(s.Sample.dwFlags, 255u);
    EXPECT_EQ(s.PadId, -1);
    EXPECT_EQ(s.MouseSpeed, 10);
    // With a centre and a span of 32767, raw 0 normalises to exactly -1 and 65535 to just over 1.
    EXPECT_EQ(s.AxisCentreY, 32767);
    EXPECT_EQ(s.AxisSpanX, 32767);
}

} // namespace
} // namespace quillom
