// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends from outside its window: the desktop session ending, and (on Linux) the
// termination signals. main() wires them; each part is a function of its own so that it can be
// tested in-process.
#pragma once

#include <functional>

class QApplication;
class QGuiApplication;

namespace quillom {

class MainForm;
class SeldomReadable;

// The desktop session is ending (log-off, shutdown): nobody is there to answer a question, so
// the window closes as a close without question does: everything held is let go and the
// profile is saved (a save that fails is told by the window's EndedUnsaved, which the program
// says on standard error and in its exit status).
void EndForDesktopSession(MainForm& window);

// Runs EndForDesktopSession when the session manager asks the application to commit its data,
// which Qt does at a log-off or a shutdown (XSMP on X11, WM_QUERYENDSESSION on Windows; the
// WM_ENDSESSION that follows on Windows quits the application, which ends the program too).
// The session's request to save its state alone is left alone: an X session manager asks for
// it from every client once right after the client registers.
void EndWithDesktopSession(QGuiApplication& app, MainForm& window);

#if defined(__linux__)
namespace termination {

// What a termination signal does once the held outputs are let go: ends the program at once.
// The default ends it by that signal's default action.
using EndNow = void (*)(int signal);

// Catches SIGINT, SIGTERM and SIGHUP, each unless the program was started with it ignored
// (nohup, or a background job of a shell without job control), in which case it stays ignored.
// A signal asks for an orderly close: the returned descriptor turns readable. A SIGINT or
// SIGTERM that comes while a close is under way (asked for by an earlier signal, or the held
// outputs already let go by any close) ends the program at once, but never before the held
// outputs are let go (OutputReleased). SIGHUP only ever asks for the close: a session's end
// sends it right behind SIGTERM, and it must not cut the save short. Returns the descriptor
// to watch, or -1 when none could be made (the signals then keep their dispositions). The
// handler keeps errno and never blocks.
int Install(EndNow end_now = nullptr);

// Puts back the dispositions found by Install and closes the descriptors (for tests).
void Uninstall();

// Reads what the signals wrote to the descriptor; true when a close was asked for.
bool TakeCloseRequests();

// Everything held has been let go: from now on a termination signal ends the program at once,
// and one that came in the meantime does it now.
void OutputReleased();

} // namespace termination

// The display lost for good (the X server ended, the connection broke). Qt ends the program with
// exit(1) when its connection breaks, and the host's handler of a lost connection ends it at
// once; neither comes back to the event loop, so the window's own close never runs. From Arm
// to Disarm, the first of those ends runs `last_words` (it saves the profile and removes the
// instance socket, using nothing of the display), once; `last_words` stays the caller's.
namespace lost_display {

void Arm(const std::function<void()>* last_words);
void Disarm();
// Runs the armed last words, once; nothing when none are armed. What the host's handler of a
// lost display calls, and exit().
void RunLastWords();

} // namespace lost_display

// A termination signal closes `window` without a question; the window's end (ProgramEnded)
// marks the release. The signals' descriptor is watched in `watches`, which goes before `window`.
void CloseOnTerminationSignals(QApplication& app, MainForm& window, SeldomReadable& watches);
#endif

} // namespace quillom
