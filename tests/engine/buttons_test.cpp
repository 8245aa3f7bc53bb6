// SPDX-License-Identifier: GPL-3.0-or-later
// Button keys, auto taps, the button-9 chords and the click buttons.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace quillom {
namespace {

using ButtonsTest = EngineTest;

TEST_F(ButtonsTest, HeldButtonHoldsItsKey) {
    Press(1);
    Tick(3);
    Release(1);
    Tick(2);
    EXPECT_EQ(Output(), (Lines{"key 49 down", "key 49 up"}));
}

TEST_F(ButtonsTest, UnboundCodes) {
    struct Case {
        int32_t code;
        Lines out;
    };
    const Case cases[] = {
        {0, {"key 0 up"}}, // latches silently, releases virtual key 0
        {-1, {}},          // a deleted binding sends nothing at all
        {256, {}},         // cannot be sent
        {-70000, {}},
    };
    for (const Case& c : cases) {
        s.ButtonKeys[3] = c.code;
        Press(3);
        Tick();
        EXPECT_TRUE(s.Latched[3]) << c.code;
        Release(3);
        Tick();
        EXPECT_FALSE(s.Latched[3]) << c.code;
        EXPECT_EQ(Output(), c.out) << c.code;
    }
}

TEST_F(ButtonsTest, AutoButtonTapsEveryTickAndNeverLatches) {
    s.ButtonAuto[2] = true;
    Press(2);
    Tick(3);
    EXPECT_FALSE(s.Latched[2]);
    Release(2);
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 50 down", "key 50 up", "key 50 down", "key 50 up",
                               "key 50 down", "key 50 up"}));
    s.ButtonKeys[2] = 0;
    Press(2);
    Tick(2);
    EXPECT_TRUE(Output().empty());
}

TEST_F(ButtonsTest, AutoTapYieldsBetweenDownAndUp) {
    s.ButtonAuto[2] = true;
    Press(2);
    Lines seen_at_yield;
    ui.on_yield = [&] { seen_at_yield = Output(); };
    Tick();
    EXPECT_EQ(seen_at_yield, Lines{"key 50 down"});
    EXPECT_EQ(Output(), Lines{"key 50 up"});
}

TEST_F(ButtonsTest, AutoSwitchedOnWhileLatchedStillReleasesNormally) {
    Press(1);
    Tick();
    s.ButtonAuto[1] = true;
    Tick();
    Press(9);
    Release(1);
    Tick();
    // Button 1's release side comes before button 9's press in the same tick.
    EXPECT_EQ(Output(),
              (Lines{"key 49 down", "key 49 down", "key 49 up", "key 49 up", "key 18 down"}));
    EXPECT_TRUE(s.RangedMode); // the chord ran
}

TEST_F(ButtonsTest, ChordFlipsRangedModeBeforeTheKeyUp) {
    Press(9);
    Press(1);
    Tick();
    bool ranged_at_key_up = false;
    host.SetSink([&](const HostEvent& e) {
        if (e == HostEvent::KeyUp(49)) {
            ranged_at_key_up = s.RangedMode;
        }
    });
    Release(1);
    Tick();
    EXPECT_TRUE(ranged_at_key_up);
    EXPECT_EQ(ui.Changes(&MapperState::RangedMode), 1);
    EXPECT_EQ(Output(), (Lines{"key 49 down", "key 18 down", "key 49 up"}));
    // Releasing button 9 first: no chord.
    Press(1);
    Tick();
    Release(9);
    Tick();
    Release(1);
    Tick();
    EXPECT_TRUE(s.RangedMode);
}

TEST_F(ButtonsTest, ChordsOfOneTickActInAscendingOrder) {
    Press(9);
    Press(6);
    Press(2);
    Press(1);
    Tick();
    Release(6);
    Release(2);
    Release(1);
    Tick();
    EXPECT_TRUE(s.RangedMode);
    EXPECT_TRUE(s.DpadMoves);
    EXPECT_FALSE(s.StickAutoAttack);
    EXPECT_EQ(Output(), (Lines{"key 49 down", "key 50 down", "key 18 down", "mouse rightdown",
                               "key 49 up", "key 50 up", "key 0 up", "mouse rightup"}));
}

TEST_F(ButtonsTest, SetCentreChordStopsTrackingAndUsesTheCursor) {
    host.SetCursor(400, 300);
    Press(9);
    Press(5);
    Tick();
    Release(5);
    int32_t radius_at_chord = 0;
    host.SetSink([&](const HostEvent& e) {
        if (e == HostEvent::KeyUp(0)) {
            radius_at_chord = s.AttackRadius;
        }
    });
    Tick();
    EXPECT_FALSE(s.CentreTracked);
    EXPECT_EQ(ui.Changes(&MapperState::CentreTracked), 1);
    EXPECT_EQ(s.CentreX, 400);
    EXPECT_EQ(s.CentreY, 300);
    EXPECT_EQ(radius_at_chord, 80);
    // The same tick's radius adjustment still compares this tick's targets, taken around the
    // old centre, with the new one: the aim target lies right of it, so the percent steps up.
    EXPECT_EQ(s.AttackPercent, 21);
    EXPECT_EQ(s.AttackRadius, 84);
    // The chord also clicked: left down at the press, up at the release.
    EXPECT_EQ(Output(), (Lines{"key 18 down", "mouse leftdown", "key 0 up", "mouse leftup"}));
    TrackCentre(s, host);
    EXPECT_EQ(s.CentreX, 400);
}

TEST_F(ButtonsTest, CentreChordMidTickMovesTheCentreForTheRestOfTheTick) {
    // Button 9 on auto never latches, so the D-pad walks while it is held; the walking target
    // placed later in the same tick is already around the new centre.
    s.ButtonAuto[9] = true;
    s.DpadMoves = true;
    Pad().dwPOV = 0;
    Press(5);
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 960 450", "key 87 down", "mouse leftdown"}));
    host.SetCursor(400, 300);
    Press(9);
    Release(5);
    Tick();
    EXPECT_EQ(Output(),
              (Lines{"key 0 up", "key 18 down", "key 18 up", "cursor 400 250", "mouse leftup"}));
}

TEST_F(ButtonsTest, HoldsRunningInAYieldSeeTheTickContinue) {
    // A waiting holds expiry runs at the yield after button 1's press and reads the pad anew;
    // the D-pad stages later in the tick use its newer sample.
    Press(1);
    ui.on_yield = [&] {
        Pad().dwPOV = 9000;
        Holds();
        ui.on_yield = nullptr;
    };
    Tick();
    EXPECT_EQ(Output(), (Lines{"key 49 down", "key 67 down"}));
}

TEST_F(ButtonsTest, RebindingAHeldButtonReleasesTheKeyThatWentDown) {
    struct Case {
        int32_t old_code;
        int32_t new_code;
        Lines out;
    };
    const Case cases[] = {
        {52, 65, {"key 52 down", "key 52 up", "key 65 down"}},
        {52, -1, {"key 52 down", "key 52 up"}}, // deleted while held
        {0, 65, {"key 0 up", "key 65 down"}},   // latched silently: the key-up of 0 as ever
        {-1, 65, {"key 65 down"}},              // nothing went down, nothing comes up
    };
    for (const Case& c : cases) {
        s.ButtonKeys[4] = c.old_code;
        Press(4);
        Tick();
        s.ButtonKeys[4] = c.new_code;
        Tick(); // the new binding presses nothing while the button stays down
        Release(4);
        Tick();
        Press(4); // the next press takes the new binding
        Tick();
        Release(4);
        Tick();
        Lines want = c.out;
        if (c.new_code >= 1) {
            want.push_back("key " + std::to_string(c.new_code) + " up");
        }
        EXPECT_EQ(Output(), want) << c.old_code << " -> " << c.new_code;
    }
}

TEST_F(ButtonsTest, AutoTapRebindingDuringItsYieldReleasesTheTappedKey) {
    s.ButtonAuto[2] = true;
    Press(2);
    for (int32_t rebound : {-1, 65}) {
        s.ButtonKeys[2] = 50;
        ui.on_yield = [&] { s.ButtonKeys[2] = rebound; };
        Tick();
        EXPECT_EQ(Output(), (Lines{"key 50 down", "key 50 up"})) << rebound;
        EXPECT_EQ(s.HeldTapKey, 0);
    }
}

TEST_F(ButtonsTest, ClickButtons) {
    Press(5);
    Press(6);
    Tick(2);
    Release(5);
    Release(6);
    Tick();
    EXPECT_EQ(Output(), (Lines{"mouse leftdown", "mouse rightdown", "key 0 up", "key 0 up",
                               "mouse leftup", "mouse rightup"}));
    s.RightClickButton = 5;
    Press(5);
    Tick();
    EXPECT_EQ(Output(), (Lines{"mouse leftdown", "mouse rightdown"}));
}

TEST_F(ButtonsTest, ClickButtonNumbersOutsideTheGridAreNeverPressed) {
    Pad().dwButtons = 0xFFFFFFFFu;
    for (int32_t button : {0, -1, 33, INT32_MAX, INT32_MIN}) {
        s.LeftClickButton = button;
        s.RightClickButton = button;
        Tick();
        EXPECT_FALSE(s.LeftClickHeld) << button;
        EXPECT_FALSE(s.RightClickHeld) << button;
    }
}

TEST_F(ButtonsTest, ReleaseHeldOutputsLetsGoOfEverything) {
    s.TriggerKey1 = 70;
    Pad().dwUpos = 0;
    Pad().dwXpos = 65535;
    Pad().dwRpos = 65535;
    Pad().dwPOV = 4500;
    s.RangedMode = true;
    Press(1);
    Press(5);
    Tick();
    Holds();
    ASSERT_TRUE(AnythingHeld(s));
    Output();
    // Rebound while held: the release still goes to the codes that went down.
    s.ButtonKeys[1] = 65;
    s.ButtonKeys[5] = 66;
    s.FollowKey = 67;
    s.PovUpKey = 68;
    s.PovRightKey = 69;
    s.TriggerKey1 = 71;
    ReleaseHeldOutputs(s, host);
    EXPECT_FALSE(AnythingHeld(s));
    // Button 5 (code 0) sent no key-down, so it gets no key-up either.
    EXPECT_EQ(Output(),
              (Lines{"key 49 up", "key 87 up", "key 16 up", "mouse leftup", "mouse rightup",
                     "mouse leftup", "key 84 up", "key 67 up", "key 70 up"}));
    // Nothing is held any more: the controls still held press again at the next tick, with
    // their bindings of now.
    Tick();
    EXPECT_EQ(Output(), (Lines{"cursor 1010 500", "cursor 1152 500", "key 71 down", "key 65 down",
                               "key 66 down", "key 68 down", "key 69 down", "mouse leftdown"}));
}

} // namespace
} // namespace quillom
