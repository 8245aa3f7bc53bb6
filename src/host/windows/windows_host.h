// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend of the Host interface: pads through winmm, synthesized input, the cursor
// and the foreground window's title through user32. Built only for Windows.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/pad_listing.h"

namespace quillom {

// A host that makes the winmm and user32 calls directly, on the calling (window) thread.
std::unique_ptr<Host> CreateWindowsHost();

// The pads winmm answers for at ids 0..3, named as the driver names them; winmm has only its
// drivers' order of controls.
PadList ListWindowsPads();

} // namespace quillom
