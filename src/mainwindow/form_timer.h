// SPDX-License-Identifier: GPL-3.0-or-later
// The window's timers: an interval, an enabled state and a handler, with expiries from a clock
// or, in tests and the replay tool, only by hand.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace quillom {

class SessionWatch;

// What delivers a timer's expiries: the platform's most precise periodic clock the event loop
// can watch (timer_clock_*.cpp, chosen by the build).
class TimerClock {
public:
    virtual ~TimerClock() = default;
    // Expiries every `interval_ms` from now on, until Stop.
    virtual void Start(int interval_ms) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

// Qt's precise timer: waits rounded up to whole milliseconds.
std::unique_ptr<TimerClock> MakeQtTimerClock(QObject* owner, std::function<void()> expiry);
// The platform's clock; `expiry` runs on the owner's thread.
std::unique_ptr<TimerClock> MakeTimerClock(QObject* owner, std::function<void()> expiry);

// A window timer. Its expiries come from the clock once Run() has been called, or only from
// Fire() for a timer driven by hand. An expiry while the timer is not enabled does nothing.
class FormTimer final : public QObject {
    Q_OBJECT
public:
    FormTimer(QObject* parent, const char* name, int interval_ms, bool enabled,
              std::function<void()> handler);
    ~FormTimer() override;
    bool Enabled() const { return enabled_; }
    // Enabling a running timer restarts its interval.
    void SetEnabled(bool enabled);
    int Interval() const { return interval_ms_; }
    // The clocks keep time to the millisecond or better, as a precise Qt timer would.
    Qt::TimerType TimerType() const { return Qt::PreciseTimer; }
    // From now on the clock delivers expiries while the timer is enabled and awake.
    void Run();
    bool ClockActive() const;
    // One expiry.
    void Fire();
    // Asleep, an enabled timer stays enabled but its clock delivers nothing; woken, its
    // interval starts again from then. Expiries by hand (Fire) come asleep or not.
    void SetAsleep(bool asleep);
    bool Asleep() const { return asleep_; }
    // Each expiry that runs the handler is told to `watch` as `command` (nullptr: none).
    void Watch(SessionWatch* watch, std::string command);

private:
    void StartOrStopClock();

    int interval_ms_;
    bool enabled_;
    bool running_ = false;
    bool asleep_ = false;
    std::function<void()> handler_;
    std::unique_ptr<TimerClock> clock_;
    SessionWatch* watch_ = nullptr;
    std::string command_;
};

} // namespace quillom
