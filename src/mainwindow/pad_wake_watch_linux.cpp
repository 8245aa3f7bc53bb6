// SPDX-License-Identifier: GPL-3.0-or-later
// A pad's wake descriptor on Linux: the file descriptor of its device node, watched for reading.
#include <QSocketNotifier>

#include <utility>

#include "mainwindow/tick_rest.h"

namespace quillom {

namespace {

class SocketWatch final : public PadWakeWatch {
public:
    SocketWatch(int fd, QObject* owner, std::function<void()> reported)
        : notifier_(fd, QSocketNotifier::Read), reported_(std::move(reported)) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, owner, [this] { reported_(); });
    }
    void SetEnabled(bool enabled) override { notifier_.setEnabled(enabled); }

private:
    QSocketNotifier notifier_;
    std::function<void()> reported_;
};

} // namespace

std::unique_ptr<PadWakeWatch> WatchPadWakeDescriptor(int descriptor, QObject* owner,
                                                     std::function<void()> reported) {
    return std::make_unique<SocketWatch>(descriptor, owner, std::move(reported));
}

} // namespace quillom
