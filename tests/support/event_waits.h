// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in the tests that run Qt's event loop: for a window, a key or a browser that works as
// a stream of events, and for the processes a browser leaves behind.
#pragma once

#include <functional>
#include <vector>

#include <sys/types.h>

namespace quillom::test {

// How long a test waits for a page or a process before it gives up.
inline constexpr int kBrowserWaitMs = 30000;
// How long a test waits for a window or an X event (a key, the pointer) before it gives up:
// only there so that what never comes fails the test instead of hanging it.
inline constexpr int kWindowWaitMs = 60000;

// Runs the event loop until `done` holds or `timeout_ms` has passed; false on the timeout.
// Chromium's work on this thread arrives as a stream of events, so the loop runs without
// pauses between them (the waits of QTest sleep between rounds, which slows every page load
// down to seconds).
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = kBrowserWaitMs);

// The living processes below this one (zombies left out), found through /proc.
std::vector<pid_t> LivingDescendants();

// Makes this process the one that orphans below it are handed to, so that a process left
// behind by a child that has ended still counts among LivingDescendants.
void AdoptOrphans();

} // namespace quillom::test
