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
    // reads is `path`; -1 when it cannot be opened: the pad is then polled.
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
        std::chrono::steady_clock::time_point settled_at{};
    };
    static void Close(Node& node);
    // Reads away an evdev node's events beside a hidraw one; false on its end or an error.
    static bool DrainEventsBesideHidraw(Node& node);

    std::array<Node, kListedPadIds> nodes_{};
};

} // namespace quillom
