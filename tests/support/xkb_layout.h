// SPDX-License-Identifier: GPL-3.0-or-later
// Puts another keyboard layout into a test's private X server, as a user's layout switch would:
// the server compiles the new map and tells every client.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace quillom::test {

// Loads the keyboard map of the XKB layout `layout` ("us", "de", "ru", "fr") on a pc105
// keyboard with evdev keycodes, as `setxkbmap -layout` does with the evdev rules. False with
// the reason in `error` when the server cannot compile it.
bool LoadXkbLayout(Display* display, const std::string& layout, std::string& error);

} // namespace quillom::test
