// SPDX-License-Identifier: GPL-3.0-or-later
// The window timers' clock on Linux: a kernel periodic timer (timerfd) watched by the event
// loop. Qt's own timers wake on whole milliseconds, rounded up, so a 5 ms timer runs late by a
// varying fraction and its periods spread between 4 and 6 ms; the kernel's timer expires every
// 5 ms on the dot. Where no timerfd can be made, Qt's timer.
#include "mainwindow/form_timer.h"

#include <QSocketNotifier>

#include <cstdint>
#include <utility>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace quillom {

namespace {

class KernelTimerClock final : public TimerClock {
public:
    KernelTimerClock(int fd, QObject* owner, std::function<void()> expiry)
        : fd_(fd), notifier_(fd, QSocketNotifier::Read, owner), expiry_(std::move(expiry)) {
        notifier_.setEnabled(false);
        QObject::connect(&notifier_, &QSocketNotifier::activated, owner, [this] { Take(); });
    }
    ~KernelTimerClock() override {
        notifier_.setEnabled(false);
        ::close(fd_);
    }
    void Start(int interval_ms) override {
        const timespec period{interval_ms / 1000, long(interval_ms % 1000) * 1'000'000};
        const itimerspec schedule{period, period};
        ::timerfd_settime(fd_, 0, &schedule, nullptr);
        notifier_.setEnabled(true);
    }
    void Stop() override {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
        notifier_.setEnabled(false);
    }
    bool Active() const override { return notifier_.isEnabled(); }

private:
    // Expiries missed while the thread was busy count as one, as with any window timer.
    void Take() {
        uint64_t expiries = 0;
        if (::read(fd_, &expiries, sizeof expiries) == sizeof expiries && expiries > 0) {
            expiry_();
        }
    }

    int fd_;
    QSocketNotifier notifier_;
    std::function<void()> expiry_;
};

} // namespace

std::unique_ptr<TimerClock> MakeTimerClock(QObject* owner, std::function<void()> expiry) {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) {
        return MakeQtTimerClock(owner, std::move(expiry));
    }
    return std::make_unique<KernelTimerClock>(fd, owner, std::move(expiry));
}

} // namespace quillom
