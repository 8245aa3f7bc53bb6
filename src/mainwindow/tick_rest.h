// SPDX-License-Identifier: GPL-3.0-or-later
// The main tick's and the holds stage's clocks, asleep while nothing can change. A tick reads
// the pad and the state; the cursor, the clip rectangle and the foreground title only at a chord
// (a change of the pad) or from the other timers. So once a main tick and a holds expiry have
// sent nothing and changed nothing, the pad sample included, the next ones would do the same
// until the pad reports or something else changes the state: the two clocks stop then, and the
// pad's wake descriptor or the event loop starts them again. Any stage that sends, places or
// changes something keeps the 5 ms grid.
//
// A report of the pad is first tried on a copy of the state, the stages' outputs held back:
// one they would act on in no way (a resting stick wandering by a unit, a pad that reports
// its unchanged state over and over) and that changes nothing the window shows costs that
// read alone, and the ticks sleep on.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "engine/mapper_state.h"
#include "host/recorded_host.h"
#include "mainwindow/shown_state.h"

namespace quillom {

class FormTimer;

// What watches a pad's wake descriptor (Host::PadWakeDescriptor) from the event loop: a file
// descriptor on Linux, an event handle on Windows (pad_wake_watch_*.cpp, chosen by the build).
class PadWakeWatch {
public:
    virtual ~PadWakeWatch() = default;
    // Enabled, `reported` runs on the owner's thread once the descriptor is readable
    // (signalled), and again while it stays so.
    virtual void SetEnabled(bool enabled) = 0;
};
std::unique_ptr<PadWakeWatch> WatchPadWakeDescriptor(int descriptor, QObject* owner,
                                                     std::function<void()> reported);

class TickRest final : public QObject {
    Q_OBJECT
public:
    // `clocks_run`: the timers' clocks run (the program); else whoever drives the timers by hand
    // (tests, the replay tool) also tells of the pad's reports.
    TickRest(MapperState& s, RecordedHost& host, FormTimer& main, FormTimer& holds,
             const ShownState& shown, bool clocks_run);
    ~TickRest() override;

    // Runs a main tick (`tick`), which the stage's quiet is judged on.
    template <typename Tick> void RunMain(Tick&& tick) {
        // Read away the pad's reports before it is polled: one that comes later stays waiting
        // and wakes the ticks should they sleep after this one.
        DrainPadWake();
        const MapperState before = s_;
        const uint64_t outputs = host_.Outputs();
        tick();
        StageRan(Stage::Main, s_ == before && host_.Outputs() == outputs);
    }
    // Runs the holds stage (`holds`) where it works: while the pad is analog and output flows.
    template <typename Holds> void RunHolds(Holds&& holds) {
        if (!s_.AnalogMode || !s_.SimulationOn) {
            StageRan(Stage::Holds, true);
            return;
        }
        const MapperState before = s_;
        const uint64_t outputs = host_.Outputs();
        holds();
        StageRan(Stage::Holds, s_ == before && host_.Outputs() == outputs);
    }

    bool Asleep() const { return asleep_; }
    // The pad reported (its wake descriptor turned readable): while asleep, the report is tried
    // on a copy of the state, and a tick runs at once unless it changes nothing but the sample.
    void PadReported();
    // How many reports were taken without waking the ticks.
    uint64_t QuietReports() const { return quiet_reports_; }
    // The events waiting have been handled (the event loop is about to sleep, or a replayed
    // command has run): a state they changed wakes the ticks.
    void EventsHandled();
    // The program ends: nothing sleeps or wakes any more, and the pad is no longer watched.
    void End();

private:
    enum class Stage : uint8_t { Main, Holds };
    // A stage ran; `quiet` when it sent nothing and changed nothing.
    void StageRan(Stage stage, bool quiet);
    bool MaySleep();
    void Sleep();
    void Wake(bool tick_now);
    // Asleep, takes the pad's report when the stages would neither send nor change anything
    // but the sample on it, and nothing shown would change: the state takes the new sample.
    bool TakeQuietReport();
    // Watches the selected pad's wake descriptor `fd` (a new one replaces the old).
    void WatchPadWake(int fd);
    // Reads away the pad's reports; a descriptor that failed is no longer watched.
    void DrainPadWake();

    MapperState& s_;
    RecordedHost& host_;
    FormTimer& main_;
    FormTimer& holds_;
    const ShownState& shown_;
    bool clocks_run_;
    uint64_t quiet_reports_ = 0;
    bool ended_ = false;
    // Sleeping: the ticks' clocks stopped, with the state they left.
    bool asleep_ = false;
    bool main_quiet_ = false;
    bool holds_quiet_ = false;
    MapperState rest_state_{};
    // The selected pad's wake descriptor (-1: none), and while the clocks run what watches it.
    int pad_wake_fd_ = -1;
    std::unique_ptr<PadWakeWatch> pad_wake_;
};

} // namespace quillom
