// SPDX-License-Identifier: GPL-3.0-or-later
// A pad's wake descriptor on Windows: an event handle that the host signals on the pads' raw
// input, watched by the event loop.
#include <QWinEventNotifier>

#include <utility>

#include "mainwindow/tick_rest.h"

#include "host/windows/windows_api.h"

namespace quillom {

namespace {

class EventWatch final : public PadWakeWatch {
public:
    EventWatch(HANDLE event, QObject* owner, std::function<void()> reported)
        : notifier_(event), reported_(std::move(reported)) {
        QObject::connect(&notifier_, &QWinEventNotifier::activated, owner, [this] { reported_(); });
    }
    void SetEnabled(bool enabled) override { notifier_.setEnabled(enabled); }

private:
    QWinEventNotifier notifier_;
    std::function<void()> reported_;
};

} // namespace

std::unique_ptr<PadWakeWatch> WatchPadWakeDescriptor(int descriptor, QObject* owner,
                                                     std::function<void()> reported) {
    return std::make_unique<EventWatch>(::LongToHandle(descriptor), owner, std::move(reported));
}

} // namespace quillom
