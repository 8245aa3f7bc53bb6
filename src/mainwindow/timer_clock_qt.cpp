// SPDX-License-Identifier: GPL-3.0-or-later
// The window timers' clock where the platform offers nothing more precise: Qt's timer.
#include "mainwindow/form_timer.h"

#include <utility>

namespace quillom {

std::unique_ptr<TimerClock> MakeTimerClock(QObject* owner, std::function<void()> expiry) {
    return MakeQtTimerClock(owner, std::move(expiry));
}

} // namespace quillom
