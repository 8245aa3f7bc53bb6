// SPDX-License-Identifier: GPL-3.0-or-later
// A pad's wake descriptor on Windows: an event handle that the host signals on the pads' raw
// input, watched by the event loop.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QWinEventNotifier>

#include <utility>

#include "mainwindow/tick_rest.h"

#include "host/windows/windows_api.h"

namespace quillom {

namespace {

// The host signals the event from its raw-input window, whose messages this thread's event loop
// dispatches. A wait on the event alone goes through a thread of Qt's and back through the
// posted events, which under Wine took 0.3 to 0.9 ms of every press from rest: so the watch also
// looks at each raw-input message as the loop takes it, has it dispatched (the host signals),
// and runs `reported` at once. The event's own wait stays for the messages that a loop other
// than Qt's dispatches (a window being moved or sized), and for a report that came while the
// watch was off.
class EventWatch final : public PadWakeWatch, public QAbstractNativeEventFilter {
public:
    EventWatch(HANDLE event, QObject* owner, std::function<void()> reported)
        : event_(event), owner_(owner), notifier_(event), reported_(std::move(reported)) {
        QObject::connect(&notifier_, &QWinEventNotifier::activated, owner, [this] { Report(); });
        if (auto* dispatcher = QAbstractEventDispatcher::instance(owner->thread());
            dispatcher != nullptr) {
            dispatcher->installNativeEventFilter(this);
            filtering_ = dispatcher;
        }
    }
    ~EventWatch() override {
        if (filtering_ != nullptr &&
            QAbstractEventDispatcher::instance(owner_->thread()) == filtering_) {
            filtering_->removeNativeEventFilter(this);
        }
    }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    void SetEnabled(bool enabled) override {
        enabled_ = enabled;
        notifier_.setEnabled(enabled);
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (!enabled_ || (msg->message != WM_INPUT && msg->message != WM_INPUT_DEVICE_CHANGE)) {
            return false;
        }
        ::DispatchMessageW(msg);
        if (::WaitForSingleObject(event_, 0) == WAIT_OBJECT_0) {
            Report();
        }
        return true; // dispatched here
    }

private:
    void Report() {
        if (enabled_) {
            reported_();
        }
    }

    HANDLE event_;
    QObject* owner_;
    QAbstractEventDispatcher* filtering_ = nullptr;
    QWinEventNotifier notifier_;
    std::function<void()> reported_;
    bool enabled_ = false;
};

} // namespace

std::unique_ptr<PadWakeWatch> WatchPadWakeDescriptor(int descriptor, QObject* owner,
                                                     std::function<void()> reported) {
    return std::make_unique<EventWatch>(::LongToHandle(descriptor), owner, std::move(reported));
}

} // namespace quillom
