// SPDX-License-Identifier: GPL-3.0-or-later
// The pads' device nodes the host sleeps on, opened beside SDL and read only to be emptied.
#include "host/linux/pad_wake_nodes.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "host/linux/pad_event_node.h"

namespace quillom {

namespace {

// The kernel hands a report to the pad's driver, whose events go to the evdev node, a moment
// before it queues the same report on the hidraw node SDL reads: woken by the events, a read
// may still find the report before. A stick that wandered corrects itself with its next event;
// a button or the D-pad may not change again for long, so after their events the pad is
// polled for a few ticks.
constexpr std::chrono::milliseconds kHidrawSettle{20};

} // namespace

void PadWakeNodes::CloseAll() {
    for (Node& node : nodes_) {
        Close(node);
    }
}

int PadWakeNodes::Current(uint32_t id, int32_t instance) {
    if (id >= nodes_.size()) {
        return -1;
    }
    Node& node = nodes_[id];
    if (node.fd >= 0 && node.instance == instance) {
        return node.fd;
    }
    Close(node);
    return -1;
}

// Opened read-only and non-blocking: every reader of an evdev or hidraw node gets each report,
// so SDL loses none. A pad read through hidraw is waited on at its evdev node where the kernel
// gives it one: the hidraw node of a Sony or Nintendo pad reports hundreds of times a second,
// changed or not; the evdev node only on a change. Any other node is waited on as SDL reads it.
PadWakeNode OpenPadWakeNode(const std::string& path, const std::string& sys,
                            const std::string& dev) {
    PadWakeNode node;
    node.beside = PadEventNodeBesideHidraw(path, sys, dev);
    for (const std::string& candidate : {node.beside, path}) {
        if (candidate.empty()) {
            continue;
        }
        node.fd = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (node.fd >= 0) {
            node.path = candidate;
            break;
        }
    }
    return node;
}

namespace {

// Whether a read of `fd` takes all that waits, up to the buffer's size: an evdev node's or a
// pipe's, not a hidraw node's (one report a read).
bool GivesManyARead(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return false;
    }
    return S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && major(st.st_rdev) == INPUT_MAJOR);
}

} // namespace

int PadWakeNodes::Open(uint32_t id, int32_t instance, const std::string& path) {
    if (id >= nodes_.size()) {
        return -1;
    }
    Node& node = nodes_[id];
    Close(node);
    const PadWakeNode opened = OpenPadWakeNode(path);
    node.fd = opened.fd;
    node.beside_hidraw = opened.BesideHidraw();
    node.many_a_read = GivesManyARead(node.fd);
    node.instance = node.fd >= 0 ? instance : -1;
    return node.fd;
}

bool PadWakeNodes::Drain(uint32_t id, int32_t instance) {
    if (id >= nodes_.size() || nodes_[id].fd < 0) {
        return false;
    }
    Node& node = nodes_[id];
    if (node.instance != instance) {
        Close(node);
        return false;
    }
    if (node.beside_hidraw) {
        return DrainEventsBesideHidraw(node);
    }
    // A moving pad is drained before every tick: one read each, where the node allows. An
    // evdev node gives only whole events, so a read that filled the buffer with them is told
    // apart from one that emptied the node only where the buffer holds a whole number of them.
    alignas(input_event) char buffer[sizeof(input_event) * 64];
    static_assert(sizeof buffer % sizeof(input_event) == 0 &&
                  sizeof buffer % sizeof(js_event) == 0);
    for (;;) {
        const ssize_t n = ::read(node.fd, buffer, sizeof buffer);
        if (n > 0 && size_t(n) < sizeof buffer && node.many_a_read) {
            return true;
        }
        if (n > 0 || (n < 0 && errno == EINTR)) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        // The end of the node (a stand-in pipe without writer) or an error (ENODEV: the pad is
        // gone).
        Close(node);
        return false;
    }
}

bool PadWakeNodes::Settling(uint32_t id) const {
    return id < nodes_.size() && nodes_[id].fd >= 0 && nodes_[id].beside_hidraw &&
           std::chrono::steady_clock::now() < nodes_[id].settled_at;
}

void PadWakeNodes::Close(Node& node) {
    if (node.fd >= 0) {
        ::close(node.fd);
    }
    node = {};
}

bool PadWakeNodes::DrainEventsBesideHidraw(Node& node) {
    input_event events[64];
    EventBatch batch;
    for (;;) {
        const ssize_t n = ::read(node.fd, events, sizeof events);
        if (n > 0) {
            NoteEvents(events, size_t(n) / sizeof(input_event), batch);
            if (size_t(n) < sizeof events) {
                break; // all there was
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        Close(node); // ENODEV: the pad is gone
        return false;
    }
    if (batch.button_or_dpad) {
        node.settled_at = std::chrono::steady_clock::now() + kHidrawSettle;
    }
    return true;
}

} // namespace quillom
