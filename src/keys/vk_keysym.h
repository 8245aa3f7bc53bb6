// SPDX-License-Identifier: GPL-3.0-or-later
// Windows virtual-key codes and X keysyms, both ways, in one table, and the places on the
// keyboard of the keys that go by place: the Linux host sends a code as a keysym or at its
// place, and key capture on X11 turns what a key event carries back into a code. Keeping both
// directions in these tables is what makes a captured key send the same key again.
// Plain numbers only: no X connection, no X11 headers, no Qt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillom {

// Which way a pair of the table is used.
enum class KeyDirection : uint8_t {
    Both,        // sent for the code, and captured as the code
    SendOnly,    // sent for the code; captured as another (Shift_L sends 160 but captures as 16)
    CaptureOnly, // captured as the code, never sent (Shift+Tab's ISO_Left_Tab is Tab)
};

struct VirtualKeyKeysym {
    uint8_t vk = 0;
    uint32_t keysym = 0;
    KeyDirection direction = KeyDirection::Both;
};

// The whole table. For one code, the pairs that can send it come in order of preference.
std::span<const VirtualKeyKeysym> VirtualKeyKeysymTable();

// The keysym a code is sent as by preference; 0 when the code has none.
uint32_t KeysymFromVirtualKey(int32_t vk);

// Calls `try_keysym` with each keysym that can send `vk`, best first, until it returns true.
// Returns whether one did. The host uses it to find one the keyboard map has a key for.
template <typename F> bool ForEachSendKeysym(int32_t vk, F&& try_keysym) {
    for (const VirtualKeyKeysym& e : VirtualKeyKeysymTable()) {
        if (e.vk == vk && e.direction != KeyDirection::CaptureOnly && try_keysym(e.keysym)) {
            return true;
        }
    }
    return false;
}

// The code a keysym stands for, from the keysym alone; 0 when it stands for none. Both cases of
// a letter give the letter's code; left and right modifiers give the generic code (16, 17, 18),
// as a key event on Windows reports them.
int32_t VirtualKeyFromKeysym(uint32_t keysym);

// When a key's place on the keyboard, rather than what it shows, gives its code.
enum class PlaceRule : uint8_t {
    ByPlace,            // the digit row and the punctuation keys, whatever the layout prints
    ByPlaceUnlessLatin, // the letter keys, where the layout has no Latin letter on the key
};

// A key of the main block by its place: the code a US keyboard has there, that place's evdev
// keycode (8 above the kernel's key number) and its XKB key name (the same place on every
// layout, whatever keycodes the server uses).
struct KeyPlace {
    uint8_t vk = 0;
    uint8_t keycode = 0;
    std::string_view name;
    PlaceRule rule = PlaceRule::ByPlace;
};

// Every place of the table.
std::span<const KeyPlace> KeyPlaces();

// The place of the key whose code `vk` is, or nullptr for a code that goes by keysym only. A
// code whose rule is ByPlace is sent at its place; a letter is sent by its keysym where
// the keyboard map has it, and at its place otherwise, just as key capture gives the codes.
const KeyPlace* KeyPlaceOf(int32_t vk);

// The code of a key event as Qt reports it on X11: `keysym` is the native virtual key and
// `keycode` the native scan code (an evdev keycode). Keys whose keysym names them (function,
// editing, keypad and modifier keys, letters) go by the keysym; the digit row and the
// punctuation keys go by their place on the keyboard (KeyPlaces), as the US layout has them, so
// that Shift+1 is still 49 and not whatever "!" would be; the letter keys of a non-Latin layout
// go by place as well. 0 when the key has no code.
int32_t VirtualKeyFromKeyEvent(uint32_t keysym, uint32_t keycode);

} // namespace quillom
