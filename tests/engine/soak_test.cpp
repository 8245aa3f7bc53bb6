// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of random pad input with output on, then every control back at rest: nothing may
// stay held, every key and mouse button that went down must have come up, and the ticks must
// not allocate (so memory stays flat however long the program runs). Along the way bindings
// change while keys are held, output stops and starts (also at a yield of the tick), the pad
// stops answering and leaves analog mode. The tick count comes from QUILLOM_SOAK_TICKS; the
// test command keeps it small, the bench script runs a million.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <random>

#include "engine_fixture.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace quillom {
namespace {

long SoakTicks() {
    const char* env = std::getenv("QUILLOM_SOAK_TICKS");
    const long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : 100000;
}

class SoakTest : public EngineTest {
protected:
    // What the machine would hold down after the log so far: like the system, a key or a
    // button is down after a down event and up after an up event, however many came before.
    std::map<int32_t, bool> keys;
    bool left = false;
    bool right = false;
    // Key and button downs sent while output was off.
    long downs_while_off = 0;

    // The holds timer's expiry: the stage runs only in analog mode with output on.
    void TimerHolds() {
        if (s.AnalogMode && s.SimulationOn) {
            Holds();
        }
    }
};

TEST_F(SoakTest, RandomPadInputLeavesNothingHeld) {
    host.SetLogging(false);
    host.SetSink([&](const HostEvent& e) {
        bool down = false;
        if (e.kind == HostEvent::Kind::Key) {
            down = (uint32_t(e.b) & kKeyEventKeyUp) == 0;
            keys[e.a] = down;
        } else if (e.kind == HostEvent::Kind::Mouse) {
            const uint32_t f = uint32_t(e.a);
            down = f == kMouseEventLeftDown || f == kMouseEventRightDown;
            left = f == kMouseEventLeftDown || (left && f != kMouseEventLeftUp);
            right = f == kMouseEventRightDown || (right && f != kMouseEventRightUp);
        }
        downs_while_off += down && !s.SimulationOn ? 1 : 0;
    });
    // Distinct codes to begin with; auto taps on a few buttons; the default chords stay in
    // (they flip modes as the dice fall). Rebindings later may give two bindings one code:
    // the check still holds, since every holder's last event for its code must be a key-up.
    for (int k = 1; k <= kPadButtons; ++k) {
        s.ButtonKeys[k] = 100 + k;
        s.ButtonAuto[k] = k % 7 == 0;
    }
    s.ButtonKeys[9] = 18;
    s.TriggerKey1 = 70;
    s.TriggerKey2 = 71;
    // The watchers' own storage is made before counting: every key code.
    for (int32_t code = 0; code <= 255; ++code) {
        keys[code] = false;
    }

    std::mt19937 rng(20261213);
    // A waiting event at a yield: now and then the holds stage, rarely output switched off
    // (game detection, which lets go of everything in the middle of the tick).
    ui.on_yield = [&] {
        const uint32_t r = rng();
        if (r % 512 == 0) {
            SetSimulationOn(s, host, false);
        } else if (r % 8 == 0) {
            TimerHolds();
        }
    };
    bool pad_failing = false;
    const uint32_t povs[] = {0, 4500, 9000, 13500, 18000, 22500, 27000, 31500, 65535};
    const long ticks = SoakTicks();
    const uint64_t allocations_before = g_allocations;
    // Random stretches, each ended by letting go of every control: then nothing may be held.
    constexpr long kStretch = 500;
    for (long t = 0; t < ticks; ++t) {
        const uint32_t r = rng();
        JoyInfoEx& pad = Pad();
        switch (r % 16) {
        case 0:
        case 1:
            pad.dwButtons ^= 1u << ((r >> 8) % 32);
            break;
        case 2:
            pad.dwPOV = povs[(r >> 8) % 9];
            break;
        case 3:
            pad.dwXpos = (r >> 8) & 0xFFFF;
            break;
        case 4:
            pad.dwRpos = (r >> 8) & 0xFFFF;
            break;
        case 5:
            pad.dwZpos = (r >> 8) & 0xFFFF;
            break;
        case 6:
            pad.dwUpos = (r >> 12) % 3 == 0 ? (r >> 8) & 0xFFFF : 32767;
            break;
        case 7:
            pad.dwVpos = (r >> 12) % 3 == 0 ? (r >> 8) & 0xFFFF : 32767;
            break;
        case 8:
            if ((r >> 8) % 64 == 0) {
                SetSimulationOn(s, host, !s.SimulationOn);
            }
            break;
        case 9: {
            // A key box changed, whatever is held: a grid box (deleted now and then), the
            // follow key, a D-pad key or a trigger key.
            const int32_t code = (r >> 14) % 16 == 0 ? kKeyDeleted : int32_t(60 + (r >> 18) % 100);
            const uint32_t target = (r >> 8) % 39;
            if (target < 32) {
                s.ButtonKeys[int32_t(target) + 1] = code;
            } else {
                int32_t* const others[] = {&s.FollowKey,  &s.PovUpKey,   &s.PovRightKey,
                                           &s.PovDownKey, &s.PovLeftKey, &s.TriggerKey1,
                                           &s.TriggerKey2};
                *others[target - 32] = code;
            }
            break;
        }
        case 10:
            if ((r >> 8) % 128 == 0) {
                pad_failing = !pad_failing;
                host.SetPadFailing(0, pad_failing);
            }
            break;
        case 11:
            // Digital mode: two axes at 32511.
            if ((r >> 8) % 32 == 0) {
                pad.dwXpos = 32511;
                pad.dwYpos = 32511;
            }
            break;
        default:
            break;
        }
        Tick();
        if (t % 10 == 0) {
            TimerHolds();
        }
        if (t % kStretch == kStretch - 1 || t == ticks - 1) {
            Pad() = RestingPadReading();
            pad_failing = false;
            host.SetPadFailing(0, false);
            SetSimulationOn(s, host, true);
            Tick(3);
            TimerHolds();
            Tick(3);
            ASSERT_FALSE(AnythingHeld(s)) << "after tick " << t;
            ASSERT_EQ(downs_while_off, 0) << "after tick " << t;
            for (const auto& [code, down] : keys) {
                ASSERT_FALSE(down) << "key " << code << " left down after tick " << t;
            }
            ASSERT_FALSE(left) << "after tick " << t;
            ASSERT_FALSE(right) << "after tick " << t;
        }
    }
    EXPECT_EQ(g_allocations - allocations_before, 0u) << "the ticks allocated";
}

} // namespace
} // namespace quillom
