// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the engine's hot paths on the simulated host: the 5 ms tick and the 50 ms holds.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "engine/engine.h"
#include "host/sim/sim_host.h"
#include "support/fake_view.h"

namespace quillom {
namespace {

MapperState StartedState() {
    MapperState s;
    ApplyStartupValues(s, 10);
    RestoreDefaults(s);
    return s;
}

struct Rig {
    Rig() : s(StartedState()), ui(s) {
        host.SetLogging(false);
        JoyInfoEx pad = RestingPadReading();
        pad.dwXpos = 49151; // move stick half right
        pad.dwRpos = 20000; // aim stick up-left
        pad.dwZpos = 12000;
        pad.dwButtons = 1u << 0; // button 1 held
        host.PlugPad(0, pad);
        s.PadId = 0;
        s.Trigger1Rest = s.Trigger2Rest = 32767;
        TrackCentre(s, host);
        s.SimulationOn = true;
    }
    MapperState s;
    SimHost host;
    test::FakeView ui;
};

const uint32_t kPovCycle[] = {0, 4500, 9000, 13500, 18000, 22500, 27000, 31500, 65535};

// Both sticks going round, the move stick at three quarters and the aim stick fully out, the
// other way: every tick places the cursor and redraws both previews.
struct StickCircle {
    static constexpr size_t kSteps = 97; // prime against the D-pad's cycle
    StickCircle() {
        for (size_t i = 0; i < kSteps; ++i) {
            const double a = 2 * M_PI * double(i) / kSteps;
            move_x[i] = uint32_t(32767 + std::lround(24000 * std::cos(a)));
            move_y[i] = uint32_t(32767 + std::lround(24000 * std::sin(a)));
            aim_x[i] = uint32_t(32767 + std::lround(32000 * std::cos(-a)));
            aim_y[i] = uint32_t(32767 + std::lround(32000 * std::sin(-a)));
        }
    }
    void Apply(JoyInfoEx& pad, size_t i) const {
        i %= kSteps;
        pad.dwXpos = move_x[i];
        pad.dwYpos = move_y[i];
        pad.dwRpos = aim_x[i];
        pad.dwZpos = aim_y[i];
    }
    std::array<uint32_t, kSteps> move_x{}, move_y{}, aim_x{}, aim_y{};
};

// The tick in play: both sticks moving, button 1 held, the D-pad turning.
void BM_MainTick(benchmark::State& state) {
    Rig rig;
    const StickCircle circle;
    size_t i = 0;
    for (auto _ : state) {
        JoyInfoEx& pad = rig.host.PadReading(0);
        circle.Apply(pad, i);
        pad.dwPOV = kPovCycle[i % std::size(kPovCycle)];
        ++i;
        MainTick(rig.s, rig.host, rig.ui);
    }
    benchmark::DoNotOptimize(rig.s.AttackX);
}
BENCHMARK(BM_MainTick);

void BM_MainTickDpadWalking(benchmark::State& state) {
    Rig rig;
    rig.s.DpadMoves = true;
    rig.s.MouseLocked = false;
    size_t i = 0;
    for (auto _ : state) {
        rig.host.PadReading(0).dwPOV = kPovCycle[i++ % std::size(kPovCycle)];
        MainTick(rig.s, rig.host, rig.ui);
    }
    benchmark::DoNotOptimize(rig.s.CursorSpeed);
}
BENCHMARK(BM_MainTickDpadWalking);

void BM_UpdateHolds(benchmark::State& state) {
    Rig rig;
    uint32_t x = 0;
    for (auto _ : state) {
        rig.host.PadReading(0).dwXpos = (x += 7919) & 0xFFFF;
        UpdateHolds(rig.s, rig.host);
    }
    benchmark::DoNotOptimize(rig.s.MoveX);
}
BENCHMARK(BM_UpdateHolds);

} // namespace
} // namespace quillom
