// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the host presses: virtual-key codes to keycodes of the server's keyboard map, by
// place through the XKB key names or by keysym.
#include "host/linux/x_keymap.h"

#include <cstring>
#include <string_view>

#include <X11/XKBlib.h>

#include "keys/vk_keysym.h"

namespace quillom {

// The keyboard map can change while the program runs (a layout switch). Xlib learns of it from
// MappingNotify events, which reach this connection whether asked for or not; reading them
// keeps both the map fresh and the queue empty.
void XKeymap::TakeChanges() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            places_stale_ = true;
        }
    }
}

// Which keycode sits at each place is read from the key names of the server's XKB map, which
// are the same on every layout (AE01 is where a US keyboard has 1, whatever the layout prints),
// so the lookup holds for any keycode set. A place whose key has no symbol at all in the map
// counts as missing: that keyboard has no such key.
void XKeymap::ReadPlaceKeycodes() {
    places_stale_ = false;
    place_keycodes_.fill(0);
    XkbDescPtr xkb = XkbGetMap(display_, 0, XkbUseCoreKbd);
    if (xkb == nullptr) {
        return; // no XKB: every code goes by keysym
    }
    if (XkbGetNames(display_, XkbKeyNamesMask, xkb) == Success && xkb->names != nullptr &&
        xkb->names->keys != nullptr) {
        for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
            const std::string_view name(xkb->names->keys[keycode].name,
                                        strnlen(xkb->names->keys[keycode].name, XkbKeyNameLength));
            for (const KeyPlace& place : KeyPlaces()) {
                if (place.name == name && place_keycodes_[place.vk] == 0 &&
                    XkbKeycodeToKeysym(display_, KeyCode(keycode), 0, 0) != NoSymbol) {
                    place_keycodes_[place.vk] = KeyCode(keycode);
                }
            }
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
}

KeyCode XKeymap::KeycodeByKeysym(uint8_t vk) {
    KeyCode keycode = 0;
    ForEachSendKeysym(vk, [&](uint32_t keysym) {
        keycode = XKeysymToKeycode(display_, keysym);
        return keycode != 0;
    });
    return keycode;
}

// A code is sent as the key that key capture gives that code for: the digit row and the
// punctuation keys by their place (on a German map the key that captures as "-" prints "-"
// there, while the keysym minus sits on another key), letters by their keysym and, where the
// map has no Latin letters, by their place; every other key by its keysym. A place the map
// lacks falls back to the keysym.
KeyCode XKeymap::KeycodeFor(uint8_t vk) {
    const KeyPlace* place = KeyPlaceOf(vk);
    if (place == nullptr) {
        return KeycodeByKeysym(vk);
    }
    if (places_stale_) {
        ReadPlaceKeycodes();
    }
    if (place->rule == PlaceRule::ByPlace && place_keycodes_[vk] != 0) {
        return place_keycodes_[vk];
    }
    const KeyCode by_keysym = KeycodeByKeysym(vk);
    return by_keysym != 0 ? by_keysym : place_keycodes_[vk];
}

} // namespace quillom
