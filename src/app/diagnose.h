// SPDX-License-Identifier: GPL-3.0-or-later
// `quillom --diagnose`: what the program finds on this machine, for a player to attach to a
// report: the versions it runs with, the display, the pads and what wakes the program for each,
// the profile and the single-instance lock. It opens no window and needs no display.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/profile_location.h"
#include "app/single_instance.h"
#include "host/platform_host.h"

namespace quillom {

struct DiagnoseSetup {
    // The pads in the layout the command line asked for.
    PlatformHostOptions pad_options;
    // Where the program would keep its profile.
    ProfileLocation profile;
    // Why the profile named on the command line cannot be used; empty when it can.
    std::string profile_error;
    // The folders the single-instance lock may live in, the preferred first.
    std::vector<InstancePlace> instance_places;
};

// Prints the diagnostics to `out`, one fact a line. Returns the exit status (0).
int PrintDiagnostics(const DiagnoseSetup& setup, std::ostream& out);

// The lines on the single-instance lock: each of `places` as a start would judge it, then
// whether a Quillom holds the lock in one of them.
void PrintInstance(const std::vector<InstancePlace>& places, std::ostream& out);

// The running program's diagnostics: `program` started again with --diagnose and `arguments`,
// so that its look at the pads does not touch the running program's own (SDL's list of pads and
// its events are the process's); `done` gets what it printed, or why it could not run, once it
// has ended. One that has not ended within `limit` (a pad or a display that hangs the look) is
// stopped, and `done` gets that and what it printed until then. Needs a running Qt event loop.
constexpr std::chrono::milliseconds kDiagnoseLimit{15000};
void DiagnoseBeside(const std::string& program, const std::vector<std::string>& arguments,
                    std::function<void(const std::string& text)> done,
                    std::chrono::milliseconds limit = kDiagnoseLimit);

#if defined(__linux__)
// What wakes the program at rest for a pad read from device node `node` (empty: none), when
// `beside` is the evdev node found next to a hidraw node (empty: none) and `waited` the node
// the host opens to wait on (empty: none opens), as OpenPadWakeNode chooses them. The text the
// diagnostics print.
std::string RestWakeOnLinux(const std::string& node, const std::string& beside,
                            const std::string& waited);
#endif

} // namespace quillom
