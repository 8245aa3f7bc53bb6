// SPDX-License-Identifier: GPL-3.0-or-later
// The host of the platform the program was built for, with the reason when it cannot be had.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/pad_listing.h"

namespace quillom {

struct PlatformHostOptions {
    // Every pad keeps the order in which its driver lists its controls, even one that could be
    // read in the standard layout of the help picture (the pads SDL's game-controller database
    // knows).
    bool raw_pad_layout = false;
};

// Opens the platform's host. Returns nullptr with a one-line reason in `error` when the
// platform's services cannot be reached (on Linux: no X display, or one without XTEST).
// CreatePlatformHost() does the same and writes the reason to standard error itself.
std::unique_ptr<Host> OpenPlatformHost(std::string& error, const PlatformHostOptions& options = {});
std::unique_ptr<Host> CreatePlatformHost(const PlatformHostOptions& options);

// The display lost for good (Linux: the X server ended or the connection broke): `last_words`
// runs, then the process ends with status 1. Call it once the toolkit has opened the display.
// `last_words` may not use the display. Nothing on Windows, whose desktop does not go away
// under a running program.
void EndOnLostDisplay(void (*last_words)());

// The pads at ids 0..3 as a host opened now with `options` would read them. Needs no display.
PadList ListPlatformPads(const PlatformHostOptions& options = {});

} // namespace quillom
