// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors that turn readable seldom, watched as one (seldom_readable.h).
#include "app/seldom_readable.h"

#include <array>
#include <utility>

#if defined(__linux__)
#include <sys/epoll.h>
#include <unistd.h>
#endif

namespace quillom {

// Gathers many rarely readable descriptors into one epoll set, which itself polls readable when a
// member does, so the Qt event loop needs a single notifier for them. Watch adds a descriptor and
// its handler under an id; readiness then goes from the notifier through TakeReadable to Run,
// which calls the handler. A descriptor that can't join the set gets its own notifier leading
// straight to Run. The shared notifier is enabled only while the set has members.
SeldomReadable::SeldomReadable() {
#if defined(__linux__)
    set_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (set_ >= 0) {
        set_notifier_ = std::make_unique<QSocketNotifier>(set_, QSocketNotifier::Read);
        set_notifier_->setEnabled(false);
        connect(set_notifier_.get(), &QSocketNotifier::activated, this, [this] { TakeReadable(); });
    }
#endif
}

SeldomReadable::~SeldomReadable() {
    // Both kinds of notifier go before the set is closed, so none is left on a closed descriptor.
    // The watched descriptors themselves are not closed here.
    entries_.clear();
    set_notifier_.reset();
#if defined(__linux__)
    if (set_ >= 0) {
        ::close(set_);
    }
#endif
}

int SeldomReadable::Watch(int fd, std::function<void()> readable) {
    if (fd < 0) {
        return 0;
    }
    const int id = next_id_++;
    Entry entry{fd, std::move(readable), nullptr};
    bool in_set = false;
#if defined(__linux__)
    if (set_ >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        // The event carries the id, not a pointer, so one whose entry is already gone finds
        // nothing in Run.
        event.data.u64 = uint64_t(id);
        in_set = ::epoll_ctl(set_, EPOLL_CTL_ADD, fd, &event) == 0;
    }
#endif
    if (!in_set) {
        // A regular file, say, which epoll refuses; or no set at all.
        entry.alone = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(entry.alone.get(), &QSocketNotifier::activated, this, [this, id] { Run(id); });
    }
    entries_.emplace(id, std::move(entry));
    if (in_set) {
        set_notifier_->setEnabled(true);
    }
    return id;
}

void SeldomReadable::Unwatch(int id) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    // A null `alone` is what marks an entry as a member of the set.
    const bool in_set = found->second.alone == nullptr;
#if defined(__linux__)
    if (in_set) {
        ::epoll_ctl(set_, EPOLL_CTL_DEL, found->second.fd, nullptr);
    }
#endif
    // A handler that unwatches itself runs on from its own copy (Run).
    entries_.erase(found);
    if (in_set && InSet() == 0) {
        set_notifier_->setEnabled(false);
    }
}

int SeldomReadable::InSet() const {
    int in_set = 0;
    for (const auto& [_, entry] : entries_) {
        in_set += entry.alone == nullptr ? 1 : 0;
    }
    return in_set;
}

int SeldomReadable::Polled() const {
    const int in_set = InSet();
    // With three entries in the set and one alone: 1 + 4 - 3 = 2 notifiers.
    return (in_set > 0 ? 1 : 0) + int(entries_.size()) - in_set;
}

void SeldomReadable::Run(int id) {
    const auto found = entries_.find(id);
    if (found != entries_.end()) {
        const std::function<void()> readable = found->second.readable;
        readable();
    }
}

void SeldomReadable::TakeReadable() {
#if defined(__linux__)
    // Takes at most eight events without waiting. The set is level-triggered, so with ten ready it
    // stays readable and the notifier fires again for the rest. A failed wait gives -1 and runs
    // nothing.
    std::array<epoll_event, 8> ready{};
    const int count = ::epoll_wait(set_, ready.data(), int(ready.size()), 0);
    for (int i = 0; i < count; ++i) {
        // Looked up anew each time: an earlier handler may have unwatched this one.
        Run(int(ready[size_t(i)].data.u64));
    }
#endif
}

} // namespace quillom
