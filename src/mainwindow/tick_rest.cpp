// SPDX-License-Identifier: GPL-3.0-or-later
// The ticks asleep while nothing can change (tick_rest.h).
#include "mainwindow/tick_rest.h"

#include "engine/engine.h"
#include "mainwindow/form_timer.h"

namespace quillom {

namespace {

// The window as a report's trial sees it: nothing is shown or drawn, and what would be is
// compared with what is.
class TrialView final : public StateView {
public:
    TrialView(const MapperState& trial, const ShownState& shown) : trial_(trial), shown_(shown) {}

    bool ShowsAlike() const { return alike_; }

    void FieldChanged(const FieldMember&) override { alike_ = false; }
    void ShowPadState() override { alike_ = alike_ && shown_.LampsShown(trial_); }
    void DrawStickPreviews(const StickReading& left, const StickReading& right) override {
        alike_ = alike_ && shown_.SticksShown(trial_, left, right);
    }
    // A tick yields only after it sent something: the trial has failed by then.
    void Yield() override {}

private:
    const MapperState& trial_;
    const ShownState& shown_;
    bool alike_ = true;
};

} // namespace

TickRest::TickRest(MapperState& s, RecordedHost& host, FormTimer& main, FormTimer& holds,
                   const ShownState& shown, bool clocks_run)
    : s_(s), host_(host), main_(main), holds_(holds), shown_(shown), clocks_run_(clocks_run) {}

TickRest::~TickRest() = default;

void TickRest::End() {
    ended_ = true;
    pad_wake_.reset();
}

void TickRest::StageRan(Stage stage, bool quiet) {
    if (!quiet) {
        // Both stages must run once more on what changed before anything may sleep.
        main_quiet_ = false;
        holds_quiet_ = false;
        Wake(false);
        return;
    }
    (stage == Stage::Main ? main_quiet_ : holds_quiet_) = true;
    if (!asleep_ && MaySleep()) {
        Sleep();
    }
}

bool TickRest::MaySleep() {
    // Within a yield of a running tick the tick is not over yet.
    if (ended_ || s_.TickBusy || !main_quiet_) {
        return false;
    }
    // The holds stage works while the pad is in analog mode and output flows; its own quiet
    // expiry counts only then.
    if (holds_.Enabled() && s_.AnalogMode && s_.SimulationOn && !holds_quiet_) {
        return false;
    }
    if (s_.PadId == kNoPad) {
        return true; // nothing is polled
    }
    // A pad that stopped answering is polled as always until it is back: the pad library
    // notices its return only when polled.
    if (!host_.LastReadAnswered()) {
        return false;
    }
    const int fd = host_.PadWakeDescriptor(uint32_t(s_.PadId));
    if (fd < 0) {
        return false; // a pad that cannot wake the ticks is polled
    }
    if (host_.PadReportSettling(uint32_t(s_.PadId))) {
        return false; // what the pad last reported may not be read yet
    }
    WatchPadWake(fd);
    return true;
}

void TickRest::Sleep() {
    asleep_ = true;
    rest_state_ = s_;
    main_.SetAsleep(true);
    holds_.SetAsleep(true);
    // Turns readable at once should the pad have reported since the last tick's drain.
    if (pad_wake_ != nullptr && s_.PadId != kNoPad) {
        pad_wake_->SetEnabled(true);
    }
}

void TickRest::Wake(bool tick_now) {
    if (!asleep_ || ended_) {
        return;
    }
    asleep_ = false;
    main_.SetAsleep(false);
    holds_.SetAsleep(false);
    if (tick_now) {
        main_.Fire();
    }
    // After the tick, so that a report's keys go out first (on Windows turning the watch off
    // costs round trips to the system); unless the tick found nothing and slept again.
    if (!asleep_ && pad_wake_ != nullptr) {
        pad_wake_->SetEnabled(false);
    }
}

void TickRest::PadReported() {
    // A report taken quietly leaves the watch as it is: read away, the descriptor is no longer
    // readable, and turning the watch off and on again would cost the event loop two changes of
    // what it waits on for each report.
    if (TakeQuietReport()) {
        ++quiet_reports_;
        return;
    }
    if (!asleep_ || ended_) {
        // Awake (a report during a yield of the tick that woke): the ticks read it anyway.
        if (pad_wake_ != nullptr) {
            pad_wake_->SetEnabled(false);
        }
        return;
    }
    // The stages stay quiet as they were: should the tick find the same sample (a report of
    // nothing the record shows), the ticks sleep again at once.
    Wake(true);
}

bool TickRest::TakeQuietReport() {
    if (!asleep_ || ended_ || s_.TickBusy || s_.PadId == kNoPad || !(s_ == rest_state_)) {
        return false;
    }
    const auto pad = uint32_t(s_.PadId);
    // As before a tick: a report that comes after this read wakes the watch again.
    DrainPadWake();
    if (pad_wake_fd_ < 0 || host_.PadReportSettling(pad)) {
        return false; // the pad went, or its readers may not give this report yet
    }
    MapperState trial = s_;
    TrialView view(trial, shown_);
    if (!ReportChangesOnlySample(trial, host_, view) || !view.ShowsAlike() ||
        !host_.LastReadAnswered()) {
        return false;
    }
    s_ = trial;
    rest_state_ = trial;
    return true;
}

void TickRest::EventsHandled() {
    if (asleep_ && !(s_ == rest_state_)) {
        // What the stages found quiet was another state.
        main_quiet_ = false;
        holds_quiet_ = false;
        Wake(false);
    }
}

void TickRest::WatchPadWake(int fd) {
    if (fd == pad_wake_fd_) {
        return;
    }
    pad_wake_.reset();
    pad_wake_fd_ = fd;
    // Driven by hand (tests, the replay tool), whoever drives the window tells it of reports.
    if (clocks_run_) {
        pad_wake_ = WatchPadWakeDescriptor(fd, this, [this] { PadReported(); });
        pad_wake_->SetEnabled(false);
    }
}

void TickRest::DrainPadWake() {
    if (pad_wake_fd_ < 0 || s_.PadId == kNoPad) {
        return;
    }
    if (!host_.DrainPadWake(uint32_t(s_.PadId))) {
        // Closed by the host (the pad went away, or another pad is selected now): the next
        // sleep asks for the selected pad's descriptor again.
        pad_wake_.reset();
        pad_wake_fd_ = -1;
    }
}

} // namespace quillom
