// SPDX-License-Identifier: GPL-3.0-or-later
// Which key of the X server's keyboard map the Linux host presses for a virtual-key code: by the
// key's place on the keyboard (its XKB key name) or by its keysym, the way key capture reads
// the same key back, and kept up to date across keyboard map changes.
#pragma once

#include <array>
#include <cstdint>

#include <X11/Xlib.h>

namespace quillom {

class XKeymap {
public:
    // Reads the map of `display`, which stays the caller's.
    explicit XKeymap(Display* display) : display_(display) {}

    // Takes in the keyboard map changes the server announced on the connection. Every event
    // queued on it is read away.
    void TakeChanges();

    // The key to press for `vk` in the current keyboard map; 0 when it has none.
    KeyCode KeycodeFor(uint8_t vk);

private:
    KeyCode KeycodeByKeysym(uint8_t vk);
    void ReadPlaceKeycodes();

    Display* display_;
    // For each code that goes by place, the keycode of its place in the server's keyboard map
    // (0: the map has no key with a symbol there), read again after every map change.
    std::array<KeyCode, 256> place_keycodes_{};
    bool places_stale_ = true;
};

} // namespace quillom
