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

private:
    OutputGuard(HeldOutputs* held, intptr_t alive, int pid)
        : held_(held), alive_(alive), pid_(pid) {}

    HeldOutputs* held_;
    // On Linux the write end of the pipe whose closing (the program's end, however it comes)
    // wakes the guard; nothing is ever written to it. On Windows unused: the guard waits on
    // the program's process handle.
    intptr_t alive_;
    int pid_;
};

} // namespace quillom
