// SPDX-License-Identifier: GPL-3.0-or-later
// The ticks may sleep once a main tick and a holds expiry sent nothing and changed nothing:
// that rests on the stages being a function of the state and the pad sample alone. From random
// states (every field of the table, profile and live, set at random) and random samples, the
// stages run until they are quiet; from then on the same inputs must keep them quiet.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <variant>

#include "engine_fixture.h"

namespace quillom {
namespace {

class RestTest : public EngineTest {
protected:
    // A main tick, then the holds expiry as its timer gives it; true when neither sent
    // anything nor changed the state.
    bool QuietRound() {
        const MapperState before = s;
        host.ClearLog();
        Tick();
        if (s.AnalogMode && s.SimulationOn) {
            Holds();
        }
        return s == before && host.Log().empty();
    }

    // Any value, but mostly the small ones the stages branch on.
    static int32_t Value(std::mt19937& rng) {
        const uint32_t r = rng();
        switch (r % 4) {
        case 0:
            return int32_t(rng());
        case 1:
            return int32_t(r >> 8) % 300 - 20;
        default:
            return int32_t(r >> 8) % 3;
        }
    }

    void RandomState(std::mt19937& rng) {
        for (const StateField& field : kStateFields) {
            if (field.name == "Sample" || field.name == "PadId" || field.name == "TickBusy" ||
                field.name == "ReleasedInTick") {
                continue; // the pad read, and what only a running tick sets
            }
            const int32_t count = std::max(ElementCount(field.member), 1);
            for (int32_t k = 1; k <= count; ++k) {
                if (rng() % 3 != 0) {
                    continue; // kept as the started mapper has it
                }
                if (const auto element = ElementOf(s, field.member, k)) {
                    std::visit(
                        [&](auto* v) {
                            if constexpr (std::is_same_v<decltype(v), bool*>) {
                                *v = (rng() & 1) != 0;
                            } else {
                                *v = Value(rng);
                            }
                        },
                        *element);
                }
            }
        }
    }

    void RandomSample(std::mt19937& rng) {
        static constexpr uint32_t kPovs[] = {0,     4500,  9000,  13500, 18000,
                                             22500, 27000, 31500, 65535};
        JoyInfoEx& pad = Pad();
        pad = RestingPadReading();
        for (uint32_t* axis :
             {&pad.dwXpos, &pad.dwYpos, &pad.dwZpos, &pad.dwRpos, &pad.dwUpos, &pad.dwVpos}) {
            if (rng() % 3 == 0) {
                *axis = rng() % 65536;
            }
        }
        pad.dwButtons = rng() % 4 == 0 ? 0 : (rng() & rng());
        pad.dwPOV = kPovs[rng() % std::size(kPovs)];
    }
};

TEST_F(RestTest, AQuietTickStaysQuietOnTheSameInputs) {
    std::mt19937 rng(20261214);
    int reached_rest = 0;
    for (int round = 0; round < 3000; ++round) {
        s = StartedState();
        s.PadId = 0;
        s.SimulationOn = true;
        TrackCentre(s, host);
        RandomState(rng);
        RandomSample(rng);
        bool quiet = false;
        for (int i = 0; i < 100 && !quiet; ++i) {
            quiet = QuietRound();
        }
        if (!quiet) {
            continue; // still sending (a tap, a placed cursor): it would not sleep
        }
        ++reached_rest;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(QuietRound())
                << "round " << round << ": quiet, then not, after " << i << " more ticks";
        }
    }
    // Most random states come to rest; a few keep sending.
    EXPECT_GT(reached_rest, 500);
}

} // namespace
} // namespace quillom
