// SPDX-License-Identifier: GPL-3.0-or-later
// The pads' device nodes the Linux host sleeps on: opened read-only beside SDL, only to learn
// that a pad reported, and never parsed for its state (SDL stays the pad's reader).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/pad_listing.h"

namespace quillom {

// The node the host waits on for a pad whose node SDL reads is `path`, opened read-only and
// non-blocking: the evdev node beside a hidraw `path` where the kernel gives it one and it
// opens, else `path` itself where that opens. `sys` and `dev` are where sysfs and the device
// nodes are (see PadEventNodeBesideHidraw). The caller closes `fd`.
struct PadWakeNode {
    int fd = -1;        // -1: nothing opens, and the pad is polled
    std::string path;   // the node open; "" for none
    std::string beside; // the evdev node found beside a hidraw `path`, opened or not; "" for none
    bool BesideHidraw() const { return fd >= 0 && !beside.empty() && path == beside; }
};
PadWakeNode OpenPadWakeNode(const std::string& path, const std::string& sys = "/sys",
                            const std::string& dev = "/dev");

class PadWakeNodes {
public:
    PadWakeNodes() = default;
    ~PadWakeNodes() { CloseAll(); }
    PadWakeNodes(const PadWakeNodes&) = delete;
    PadWakeNodes& operator=(const PadWakeNodes&) = delete;

    // The node open for the pad at `id` whose SDL instance is `instance`, or -1. A node left
    // open for another pad at that id is closed.
    int Current(uint32_t id, int32_t instance);
    // Opens the node to wait on for the pad at `id` (SDL instance `instance`), whose node SDL
    // reads is `path`, as OpenPadWakeNode chooses it; -1 when none opens: the pad is then
    // polled.
    int Open(uint32_t id, int32_t instance, const std::string& path);
    // Reads away what woke the node of the pad at `id`; false, and the node closed, when the
    // node ended or failed (the pad is gone) or now belongs to another pad than `instance`.
    bool Drain(uint32_t id, int32_t instance);
    // Whether the pad's reader may still lag behind the events just read from its node.
    bool Settling(uint32_t id) const;
    void CloseAll();

private:
    struct Node {
        int32_t instance = -1;
        int fd = -1;
        // The evdev node of a pad SDL reads through hidraw: its events are read to learn
        // whether a button or the D-pad changed, and SDL's reading may lag behind them until
        // `settled_at`.
        bool beside_hidraw = false;
        // An evdev node (or a pipe standing in for one) gives as many events as fit in a read,
        // so a read that did not fill the buffer emptied it; a hidraw node one report a read.
        bool many_a_read = false;
        std::chrono::steady_clock::time_point settled_at{};
    };
    static void Close(Node& node);
    // Reads away an evdev node's events beside a hidraw one; false on its end or an error.
    static bool DrainEventsBesideHidraw(Node& node);

    std::array<Node, kListedPadIds> nodes_{};
};

} // namespace quillom
