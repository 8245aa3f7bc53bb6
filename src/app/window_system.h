// SPDX-License-Identifier: GPL-3.0-or-later
// Settings for Qt's window-system plugin that the window's live view calls for. The program
// runs them before it makes its QApplication; so does the live benchmark, to measure the same.
#pragma once

namespace quillom {

// On Linux the window is an X11 client (Qt's xcb platform) unless the user chose a platform in
// QT_QPA_PLATFORM: in a Wayland session it then lives in Xwayland beside the game, where its key
// capture reads X key codes and the host's keys and clicks arrive, rather than as a Wayland
// window whose keys the host could not name.
// On X11, small repaints go to the server in the request itself rather than through shared
// memory: the live view repaints a few hundred pixels on every 5 ms tick while a stick moves,
// and each shared-memory image makes Qt wait for the server's completion event, which wakes
// the program two more times per tick for nothing. And the event loop is Qt's own rather than
// GLib's: the program wakes 200 times a second, and GLib's loop does about twice the work per
// wake-up for the same timer and socket events. A value the user set is kept.
void TuneWindowSystem();

} // namespace quillom
