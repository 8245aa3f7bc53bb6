// SPDX-License-Identifier: GPL-3.0-or-later
// The X error handlers of the Linux host. Xlib has one handler for protocol errors and one for a
// lost connection, each for the whole process; the host installs its own beside the toolkit's.
// EndOnLostXConnection, the one for a lost connection, is declared in linux_host.h.
#pragma once

#include <X11/Xlib.h>

namespace quillom {

// From now on protocol errors on `display` are ignored: the call that caused one reports its
// failure by its result (a window id read from a property can name a window already gone). Errors
// on any other connection still go to the handler that was there before the first watch.
void WatchErrors(Display* display);

// Stops watching `display`. Once no connection is watched the earlier handler is put back,
// unless another was installed over ours meanwhile.
void UnwatchErrors(Display* display);

} // namespace quillom
