// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend of the Host interface: pads through SDL2, as on Linux; synthesized input,
// the cursor and the foreground window's title through user32; the pads' raw input to wake on
// their reports. Built only for Windows.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/pad_listing.h"

namespace quillom {

struct WindowsHostOptions {
    // Every pad keeps its driver's order, even one SDL's game-controller database knows.
    bool raw_pad_layout = false;
};

// A host that makes the user32 calls directly, on the calling (window) thread, and reads the
// pads through SDL on that thread.
std::unique_ptr<Host> CreateWindowsHost(const WindowsHostOptions& options = {});

// The pads a host made now with `options` would find at ids 0..3, and in which layout it would
// read each.
PadList ListWindowsPads(const WindowsHostOptions& options = {});

// The scan code a keyboard sends for the virtual-key code `vk` in the current layout (0 when it
// has none), and whether it comes behind the E0 prefix: what keybd_event is given, so that a
// game reading scan codes sees the key as if typed.
struct KeyScan {
    uint8_t scan = 0;
    bool extended = false;
};
KeyScan ScanOfKey(uint8_t vk);

} // namespace quillom
