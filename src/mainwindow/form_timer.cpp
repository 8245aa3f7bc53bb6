// SPDX-License-Identifier: GPL-3.0-or-later
// The window's timers, and Qt's timer as the clock every platform has.
#include "mainwindow/form_timer.h"

#include <QTimer>

#include <utility>

#include "mainwindow/session_watch.h"

namespace quillom {

namespace {

class QtTimerClock final : public TimerClock {
public:
    // The timer is both a member and a child of the owner, so this clock must be destroyed before
    // the owner deletes its children; FormTimer's clock_ member is.
    QtTimerClock(QObject* owner, std::function<void()> expiry) : timer_(owner) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, owner, std::move(expiry));
    }
    void Start(int interval_ms) override { timer_.start(interval_ms); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// From this interval on a timer runs on Qt's clock: its rounding to whole milliseconds is nothing
// beside a second, and each of the platform's clocks is one more descriptor that the event loop
// polls on every wake-up, 200 a second while the pad moves.
constexpr int kQtClockFromMs = 1000;

std::unique_ptr<TimerClock> MakeClockFor(int interval_ms, QObject* owner,
                                         std::function<void()> expiry) {
    return interval_ms >= kQtClockFromMs ? MakeQtTimerClock(owner, std::move(expiry))
                                         : MakeTimerClock(owner, std::move(expiry));
}

} // namespace

std::unique_ptr<TimerClock> MakeQtTimerClock(QObject* owner, std::function<void()> expiry) {
    return std::make_unique<QtTimerClock>(owner, std::move(expiry));
}

FormTimer::FormTimer(QObject* parent, const char* name, int interval_ms, bool enabled,
                     std::function<void()> handler)
    : QObject(parent), interval_ms_(interval_ms), enabled_(enabled), handler_(std::move(handler)),
      clock_(MakeClockFor(interval_ms, this, [this] { Fire(); })) {
    setObjectName(QString::fromLatin1(name));
}

FormTimer::~FormTimer() = default;

void FormTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    StartOrStopClock();
}

// An unchanged value returns early, because starting the clock again would push back the next
// expiry.
void FormTimer::SetAsleep(bool asleep) {
    if (asleep != asleep_) {
        asleep_ = asleep;
        StartOrStopClock();
    }
}

// Before Run() the setters only record state, which keeps a timer driven by hand off the clock.
void FormTimer::StartOrStopClock() {
    if (!running_) {
        return;
    }
    if (enabled_ && !asleep_) {
        // Restarts the wait: a 20 ms timer enabled again after 15 ms expires at 35 ms.
        clock_->Start(interval_ms_);
    } else {
        clock_->Stop();
    }
}

void FormTimer::Run() {
    running_ = true;
    StartOrStopClock();
}

bool FormTimer::ClockActive() const {
    return clock_->Active();
}

void FormTimer::Watch(SessionWatch* watch, std::string command) {
    watch_ = watch;
    command_ = std::move(command);
}

void FormTimer::Fire() {
    if (enabled_ && handler_) {
        const WatchedCommand watched(watch_, [this] { return command_; });
        handler_();
    }
}

} // namespace quillom
