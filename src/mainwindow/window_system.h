// Settings for Qt's window-system plugin that the window's live view calls for. The program
// runs them before it makes its QApplication; so does the live benchmark, to measure the same.
#pragma once

namespace quillom {

// On X11, small repaints go to the server in the request itself rather than through shared
// memory: the live view repaints a few hundred pixels on every 5 ms tick while a stick moves,
// and each shared-memory image makes Qt wait for the server's completion event, which wakes
// the program two more times per tick for nothing. And the event loop is Qt's own rather than
// GLib's: the program wakes 200 times a second, and GLib's loop does about twice the work per
// wake-up for the same timer and socket events. A value the user set is kept.
void TuneWindowSystem();

} // namespace quillom
