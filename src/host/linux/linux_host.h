// The Linux host: pads through SDL2's joystick API, keys, buttons and the cursor through X11 and
// XTest, the foreground title from the window manager's hints.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace quillom {

struct LinuxHostOptions {
    // The X display to open; empty means $DISPLAY.
    std::string display;
    // Relative moves must arrive unscaled by the server's pointer acceleration. True: send them
    // as relative XTest motion where the server leaves that unscaled (current X servers never
    // accelerate their XTest pointers), else as below. False: always send each move as an
    // absolute motion to the cursor's position plus (dx, dy), which is never accelerated.
    bool relative_motion = true;
};

// Opens the host on its own X connection. Returns nullptr with a one-line reason in `error`
// when the X display cannot be opened or lacks the XTEST extension. When SDL's joystick
// subsystem cannot start, the host still opens and simply has no pads.
std::unique_ptr<Host> OpenLinuxHost(std::string& error, const LinuxHostOptions& options = {});

} // namespace quillom
