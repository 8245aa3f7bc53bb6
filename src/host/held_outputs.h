// SPDX-License-Identifier: GPL-3.0-or-later
// A record of the keys and mouse buttons that are down by what was sent through a host, as the
// system sees them: a key-down sets a key, a key-up clears it, however many times either came.
// Plain bits, no allocation, so that keeping it costs nothing per tick; it also lives in memory
// shared with another process (the guard of a program killed outright).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

#include "host/host.h"

namespace quillom {

struct HeldOutputs {
    std::array<uint64_t, 4> keys{}; // bit vk of the 256
    // By MouseButton, as kMouseButtons lists them.
    std::array<bool, std::size(kMouseButtons)> buttons{};

    bool KeyDown(uint8_t vk) const { return (keys[vk / 64] >> (vk % 64) & 1) != 0; }
    bool ButtonDown(MouseButton button) const { return buttons[uint8_t(button)]; }
    bool Empty() const {
        for (uint64_t word : keys) {
            if (word != 0) {
                return false;
            }
        }
        for (bool down : buttons) {
            if (down) {
                return false;
            }
        }
        return true;
    }
};

// A keybd_event that went out.
inline void NoteKeyEvent(HeldOutputs& held, uint8_t vk, uint32_t flags) {
    const uint64_t bit = uint64_t(1) << (vk % 64);
    if ((flags & kKeyEventKeyUp) != 0) {
        held.keys[vk / 64] &= ~bit;
    } else {
        held.keys[vk / 64] |= bit;
    }
}

// A mouse_event that went out. One call may carry several button flags; they take effect in
// the order of their bits, so a down and an up of the same button in one call leave it up.
inline void NoteMouseEvent(HeldOutputs& held, uint32_t flags) {
    for (const MouseButtonEvents& b : kMouseButtons) {
        if ((flags & b.down) != 0) {
            held.buttons[uint8_t(b.button)] = true;
        }
        if ((flags & b.up) != 0) {
            held.buttons[uint8_t(b.button)] = false;
        }
    }
}

// Sends the up event of everything `held` shows down, keys in ascending order, then the mouse
// buttons in the order of kMouseButtons (left, right), and clears it.
inline void ReleaseHeld(HeldOutputs& held, Host& host) {
    for (uint32_t word = 0; word < held.keys.size(); ++word) {
        for (uint64_t down = held.keys[word]; down != 0; down &= down - 1) {
            const uint32_t bit = uint32_t(std::countr_zero(down));
            host.keybd_event(uint8_t(word * 64 + bit), 0, kKeyEventKeyUp, 0);
        }
    }
    for (const MouseButtonEvents& b : kMouseButtons) {
        if (held.ButtonDown(b.button)) {
            host.mouse_event(b.up, 0, 0, 0, 0);
        }
    }
    held = HeldOutputs{};
}

} // namespace quillom
