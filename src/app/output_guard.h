// SPDX-License-Identifier: GPL-3.0-or-later
// What a program ended outright leaves down. An X server keeps a key or button pressed through
// XTest down after the client that pressed it is gone, and Windows keeps a key pressed through
// SendInput down until something releases it, so a program ended by SIGKILL or
// TerminateProcess, a crash, or the loss of its window's connection (its window killed through
// X) would leave keys down on the desktop. A guard process, started with the program, waits for
// the program's end and then lets go of whatever the program's output still had down.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/held_outputs.h"

namespace quillom {

class OutputGuard {
public:
    // Starts the guard: on Linux a fork of the program, on Windows the program's executable
    // started again as a guard (see RunIfGuard). Call it while the process has one thread
    // (early in main, before any library starts threads or opens the display). nullptr when
    // it cannot be started; the program then runs unguarded.
    static std::unique_ptr<OutputGuard> Start();

    // On Windows, when the command line is the one Start gives the guard's process: waits for
    // the program's end, lets go of what its record shows down and returns the exit status.
    // Otherwise (and always on Linux, whose guard is a fork) nothing: the program runs.
    static std::optional<int> RunIfGuard(int argc, const char* const* argv);
    ~OutputGuard();
    OutputGuard(const OutputGuard&) = delete;
    OutputGuard& operator=(const OutputGuard&) = delete;

    // The record the guard reads once the program is gone: the program's RecordedHost keeps
    // its record of what is down here.
    HeldOutputs& Held() { return *held_; }
    // The guard's process.
    int Pid() const { return pid_; }

    // Linux: readable once the guard has ended (killed, or crashed) while the program runs;
    // -1 when there is nothing to watch (Windows).
    int EndFd() const { return ended_fd_; }
    // Linux, once EndFd is readable: collects the ended guard (no zombie stays) and says how
    // it ended ("was killed by signal 9 (Killed)").
    std::string Reap();
    // Linux, after Reap: starts a new guard over the same record, the program's executable
    // started again as a guard (the process has threads now: a fork alone may not go on).
    // False with the reason in `error` when it cannot.
    bool Restart(std::string& error);

private:
    OutputGuard(HeldOutputs* held, intptr_t alive, int pid, int ended_fd = -1, int record_fd = -1)
        : held_(held), alive_(alive), pid_(pid), ended_fd_(ended_fd), record_fd_(record_fd) {}

    HeldOutputs* held_;
    // On Linux the write end of the pipe whose closing (the program's end, however it comes)
    // wakes the guard; nothing is ever written to it. On Windows unused: the guard waits on
    // the program's process handle.
    intptr_t alive_;
    int pid_;
    // Linux: the read end of a pipe whose write end only the guard holds; -1 once reaped.
    int ended_fd_ = -1;
    // Linux: the memory file that holds the record, which a guard started again maps; -1 when
    // the record is in anonymous memory, which only a fork shares.
    int record_fd_ = -1;
};

} // namespace quillom
