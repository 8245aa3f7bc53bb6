// The host of the platform the program was built for, with the reason when it cannot be had.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace quillom {

// Opens the platform's host. Returns nullptr with a one-line reason in `error` when the
// platform's services cannot be reached (on Linux: no X display, or one without XTEST).
// CreatePlatformHost() does the same and writes the reason to standard error itself.
std::unique_ptr<Host> OpenPlatformHost(std::string& error);

} // namespace quillom
