// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors that turn readable seldom (a termination signal, a later start, the output guard's
// end), watched by the event loop as one.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quillom {

// The event loop polls every descriptor it watches on each of its wake-ups, 200 a second while
// the pad moves. On Linux these share one epoll set, so that a wake-up polls one descriptor for
// them all; where that cannot be made, each has a socket notifier of its own. Level-triggered, as
// a socket notifier is: a descriptor left readable is reported again.
class SeldomReadable final : public QObject {
public:
    // Handlers run on the thread that made the set, from its event loop.
    SeldomReadable();
    ~SeldomReadable() override;
    SeldomReadable(const SeldomReadable&) = delete;
    SeldomReadable& operator=(const SeldomReadable&) = delete;

    // From now on `readable` runs whenever `fd` is readable, until Unwatch with the id returned
    // (0 for a negative `fd`: nothing is watched). A handler may watch and unwatch, itself
    // included. A descriptor is unwatched before it is closed.
    int Watch(int fd, std::function<void()> readable);
    void Unwatch(int id);
    // How many descriptors the event loop polls for those watched.
    int Polled() const;

private:
    struct Entry {
        int fd;
        std::function<void()> readable;
        std::unique_ptr<QSocketNotifier> alone; // where the set could not take it
    };
    // How many of the entries the epoll set holds.
    int InSet() const;
    // Runs watch `id`'s handler, if it is still watched, from a copy that outlives an Unwatch.
    void Run(int id);
    void TakeReadable();

    int set_ = -1; // the epoll set
    std::unique_ptr<QSocketNotifier> set_notifier_;
    int next_id_ = 1;
    std::map<int, Entry> entries_;
};

} // namespace quillom
