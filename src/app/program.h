// SPDX-License-Identifier: GPL-3.0-or-later
// The program put together once, for main() and for the replay tool: the window on the one
// MapperState with the profile in its place, the side windows, and the end however it comes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/profile_location.h"
#include "engine/mapper_state.h"
#include "host/recorded_host.h"

class QCoreApplication;
class QString;

namespace quillom {

class MainForm;
class MessageBoxes;
class SessionWatch;
class SideWindows;
class StartupMessages;

struct ProgramOptions {
    // The help window and the web panel; false: none (nothing is loaded, no page asked for).
    bool side_windows = true;
    // false: no timer runs by itself; every expiry comes from MainForm::FireTimer.
    bool timers_run = true;
    // nullptr: real message boxes, those of start-up shown once the window is (Show) and
    // written on standard error as they come.
    MessageBoxes* message_boxes = nullptr;
    // What the help window's "copy diagnostics" button copies, handed to `done` once it is
    // there; empty: nothing to copy.
    std::function<void(std::function<void(const QString& text)> done)> diagnostics;
    // A recording of the session, told what the window does and says; nullptr: none.
    SessionWatch* session_watch = nullptr;
    // Without side windows: the web panel's load fails at start-up with this text, as it did in
    // a recorded session; empty: it does not fail.
    std::string web_panel_failure;
};

class Program {
public:
    // Builds the window on `state` and `host` and runs its start-up, with the profile at
    // `profile`. The window is not shown yet; `host` stays the creator's.
    Program(MapperState& state, RecordedHost& host, const ProfileLocation& profile,
            const ProgramOptions& options = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainForm& Window() { return *window_; }

    // Shows the window, then what its start-up had to say, each in a box that does not hold
    // the event loop (with real message boxes).
    void Show();

    // Shows the window (out of its minimised state), puts it above the others and gives it the
    // keyboard: what a second start of the program asks for.
    void BringToFront();

    // However `app` comes to quit, nothing the mapper holds stays down; and the program's end
    // (a confirmed close) leaves the event loop at once. A close without a question that could
    // not save the profile says so on standard error, since nobody may be at the window to see
    // a box, and makes ExitStatus non-zero.
    void EndWith(QCoreApplication& app);

    // What the program's end adds to the exit status: 0, or kUnsavedExitStatus after a close
    // without a question whose save failed.
    int ExitStatus() const { return exit_status_; }
    static constexpr int kUnsavedExitStatus = 1;

private:
    // Outlives the window, whose boxes it answers.
    std::unique_ptr<StartupMessages> startup_messages_;
    // The boxes as the recording sees them, over the ones the window would use otherwise.
    std::unique_ptr<MessageBoxes> watched_boxes_;
    std::unique_ptr<SideWindows> side_windows_;
    // The side windows as the recording sees them.
    std::unique_ptr<SideWindows> watched_side_windows_;
    std::unique_ptr<MainForm> window_;
    int exit_status_ = 0;
};

} // namespace quillom
