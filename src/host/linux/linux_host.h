// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux host: pads through SDL2's joystick API, keys, buttons and the cursor through X11 and
// XTest, the foreground title from the window manager's hints.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/pad_listing.h"

namespace quillom {

struct LinuxHostOptions {
    // The X display to open; empty means $DISPLAY.
    std::string display;
    // Relative moves must arrive unscaled by the server's pointer acceleration. True: send them
    // as relative XTest motion where the server leaves that unscaled (current X servers never
    // accelerate their XTest pointers), else as below. False: always send each move as an
    // absolute motion to the cursor's position plus (dx, dy), which is never accelerated.
    bool relative_motion = true;
    // Pads SDL's game-controller database knows fill the record in the standard layout of the
    // help picture; the others keep their driver's order. True: every pad keeps its driver's
    // order.
    bool raw_pad_layout = false;
};

// Opens the host on its own X connection. Returns nullptr with a one-line reason in `error`
// when the X display cannot be opened or lacks the XTEST extension. When SDL's joystick
// subsystem cannot start, the host still opens and simply has no pads.
std::unique_ptr<Host> OpenLinuxHost(std::string& error, const LinuxHostOptions& options = {});

// From now on, when any X connection of the process is lost for good (the server ended, the
// connection broke), `last_words` runs and the process ends with status 1 at once, without
// the exit handlers of the libraries whose X connections are unusable by then. Xlib's own
// handler would end the process with exit(1), and no handler may return to Xlib. Call it after
// the toolkit has opened its own connection, which installs its handler over an earlier one.
// `last_words` may not use X.
void EndOnLostXConnection(void (*last_words)());

// The pads a host opened now with `options` would find at ids 0..3, and in which layout it would
// read each. Starts SDL's pad subsystems for the while and needs no X display.
PadList ListLinuxPads(const LinuxHostOptions& options = {});

} // namespace quillom
