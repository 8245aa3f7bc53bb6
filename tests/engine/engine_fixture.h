// SPDX-License-Identifier: GPL-3.0-or-later
// A started mapper on the simulated host: defaults applied, bars showing the profile, a pad at
// id 0 selected, the centre tracked from a 1920x1080 clip, and output enabled.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "host/sim/sim_host.h"
#include "support/fake_view.h"

namespace quillom {

using Lines = std::vector<std::string>;

// Failures show host events as the replay tool prints them.
inline void PrintTo(const HostEvent& e, std::ostream* os) {
    *os << FormatHostEvent(e);
}

// A fresh state as the window's load step leaves it, before the pad is selected.
inline MapperState StartedState() {
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    return s;
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : s(StartedState()), ui(s) {
        host.PlugPad(0, RestingPadReading());
        s.PadId = 0;
        s.Trigger1Rest = 32767; // as selecting the resting pad captures them
        s.Trigger2Rest = 32767;
        TrackCentre(s, host); // 960, 500 and AttackRadius 192
        s.SimulationOn = true;
    }

    JoyInfoEx& Pad() { return host.PadReading(0); }
    void Press(int button) { Pad().dwButtons |= 1u << (button - 1); }
    void Release(int button) { Pad().dwButtons &= ~(1u << (button - 1)); }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            MainTick(s, host, ui);
        }
    }
    void Holds() { UpdateHolds(s, host); }

    // The output since the last call, one line per host call.
    Lines Output() {
        Lines out;
        for (const HostEvent& e : host.Log()) {
            out.push_back(FormatHostEvent(e));
        }
        host.ClearLog();
        return out;
    }

    MapperState s;
    SimHost host;
    test::FakeView ui;
};

} // namespace quillom
