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

    // From random states and samples, the stages run until quiet; false when they do not
    // come to rest.
    bool RandomRest(std::mt19937& rng) {
        s = StartedState();
        s.PadId = 0;
        s.SimulationOn = true;
        TrackCentre(s, host);
        RandomState(rng);
        RandomSample(rng);
        for (int i = 0; i < 100; ++i) {
            if (QuietRound()) {
                return true;
            }
        }
        return false;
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
        if (!RandomRest(rng)) {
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

// A view that shows nothing and whose yields run nothing, as a report's trial has it.
class NoView final : public StateView {
public:
    void FieldChanged(const FieldMember&) override {}
    void ShowPadState() override {}
    void DrawStickPreviews(const StickReading&, const StickReading&) override {}
    void Yield() override {}
};

// A report the trial calls quiet is one on which the real main tick and holds expiry send
// nothing and change no field but the sample; one it does not call quiet is one on which they
// send or change something. From random rest states, the reports are the stick wandering by a
// unit or two, one control moved anywhere, or anything at all.
TEST_F(RestTest, AReportIsQuietExactlyWhenTheStagesWouldBe) {
    std::mt19937 rng(20270127);
    int quiet_reports = 0;
    int acting_reports = 0;
    for (int round = 0; round < 3000; ++round) {
        if (!RandomRest(rng)) {
            continue;
        }
        JoyInfoEx& pad = Pad();
        uint32_t* const axes[] = {&pad.dwXpos, &pad.dwYpos, &pad.dwZpos,
                                  &pad.dwRpos, &pad.dwUpos, &pad.dwVpos};
        switch (round % 3) {
        case 0:
            for (uint32_t* axis : axes) {
                const int64_t wandered = int64_t(*axis) + int64_t(rng() % 5) - 2;
                *axis = uint32_t(std::clamp<int64_t>(wandered, 0, 65535));
            }
            break;
        case 1:
            if (rng() % 2 == 0) {
                *axes[rng() % std::size(axes)] = rng() % 65536;
            } else {
                pad.dwButtons ^= 1u << (rng() % 32);
            }
            break;
        default:
            RandomSample(rng);
            break;
        }
        const MapperState before = s;
        MapperState trial = s;
        NoView view;
        host.ClearLog();
        const bool quiet = ReportChangesOnlySample(trial, host, view);
        ASSERT_TRUE(host.Log().empty()) << "round " << round << ": the trial sent something";
        ASSERT_EQ(s, before) << "round " << round << ": the trial changed the real state";

        Tick();
        if (s.AnalogMode && s.SimulationOn) {
            Holds();
        }
        MapperState same_sample = s;
        same_sample.Sample = before.Sample;
        const bool stages_quiet = host.Log().empty() && same_sample == before;
        ASSERT_EQ(quiet, stages_quiet)
            << "round " << round << ": the trial and the stages disagree on the report";
        if (quiet) {
            ++quiet_reports;
            EXPECT_EQ(s, trial) << "round " << round << ": the trial left another state";
        } else {
            ++acting_reports;
        }
    }
    // Both answers are common among these reports.
    EXPECT_GT(quiet_reports, 100);
    EXPECT_GT(acting_reports, 100);
}

} // namespace
} // namespace quillom
