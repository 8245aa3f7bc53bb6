// SPDX-License-Identifier: GPL-3.0-or-later
// What the X server's pointer devices say about how the Linux host may move the cursor: whether
// relative XTest motion arrives unscaled, and whether a warp has a pointer to act on.
#pragma once

#include <X11/Xlib.h>

namespace quillom {

// The server's pointer devices as XInput 2 lists them.
struct PointerDevices {
    // False without XInput 2: nothing below is known then.
    bool known = false;
    // The XTest pointer under the client's master pointer, or -1.
    int xtest = -1;
    // Whether a pointer that is no XTest one is attached: a mouse, or the server's own.
    bool others = false;
};

PointerDevices QueryPointerDevices(Display* display);

// Whether relative motion sent through XTest reaches the cursor unscaled.
bool XTestMotionIsUnscaled(Display* display, const PointerDevices& pointers);

} // namespace quillom
