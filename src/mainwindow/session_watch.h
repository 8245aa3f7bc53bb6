// SPDX-License-Identifier: GPL-3.0-or-later
// What a recording of the session learns from the window: each expiry of its timers and each
// thing the user does in it, named as the replay tool's trace command that does the same, when
// it starts and when it is done; and what the window told or asked the user.
#pragma once

#include <string>
#include <utility>

namespace quillom {

class SessionWatch {
public:
    virtual ~SessionWatch() = default;

    // `command` starts (e.g. "tick", "click CommandSave", "key TextK(4) 65", "close"); a
    // command that starts before the last has ended runs inside it (a consequence of it, or
    // at one of its yields).
    virtual void Begin(const std::string& command) = 0;
    virtual void End() = 0;
    // A stage lets the window's events run at one of its yields: what begins between these
    // two, and not inside another command, is what happened meanwhile (the user's clicks among
    // it), not a consequence of the stage.
    virtual void YieldBegins() = 0;
    virtual void YieldEnds() = 0;

    // A message box with `text` (kind "msgbox", or "ask" for a question); `yes` its answer.
    virtual void Told(const std::string& kind, const std::string& text) = 0;
    virtual void Answered(bool yes) = 0;

    // The program has ended: every held key is let go and nothing is sent any more.
    virtual void Ended() = 0;

    // The web panel could not be loaded at start-up, for the reason `text` (which start-up then
    // shows): a replay, which loads no page, fails the same way.
    virtual void PanelFailed(const std::string& text) = 0;
};

// Begin at its making and End at its end, where there is a watch; the command is only made
// then, so that a window without a recording pays nothing for it.
class WatchedCommand {
public:
    template <typename MakeCommand>
    WatchedCommand(SessionWatch* watch, MakeCommand&& make) : watch_(watch) {
        if (watch_ != nullptr) {
            watch_->Begin(std::forward<MakeCommand>(make)());
        }
    }
    ~WatchedCommand() {
        if (watch_ != nullptr) {
            watch_->End();
        }
    }
    WatchedCommand(const WatchedCommand&) = delete;
    WatchedCommand& operator=(const WatchedCommand&) = delete;

private:
    SessionWatch* watch_;
};

} // namespace quillom
