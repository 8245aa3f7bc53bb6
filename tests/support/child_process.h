// SPDX-License-Identifier: GPL-3.0-or-later
// A program started by a test, with a changed environment and its output caught in files: the
// built quillom, or the servers a test runs it under.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillom::test {

// Variables to set (a value) or to remove (nullopt); the rest of the test's environment is kept.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH when it has no slash). False with the reason in `error`.
    bool Start(const std::vector<std::string>& argv, const EnvChanges& env, std::string& error);
    // Waits for the end: the exit status, or 128 + the signal that ended it.
    int Wait();
    // Sends `signal` and waits.
    int Stop(int signal);
    bool Running() const { return pid_ > 0; }
    // While running, else -1.
    pid_t Pid() const { return pid_; }
    // The exit status as Wait gives it when the program has ended, without waiting; nullopt
    // while it runs.
    std::optional<int> Ended();
    // Waits until the program is stopped (SIGSTOP); false when it ended instead.
    bool WaitStopped();

    // What it wrote so far.
    std::string Out() const;
    std::string Err() const;
    // The file standard error goes to ("" before the start), for a test that waits on it.
    std::string ErrPath() const { return dir_.empty() ? std::string() : dir_ + "/err"; }

private:
    pid_t pid_ = -1;
    std::string dir_;
};

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end.
Finished RunToEnd(const std::vector<std::string>& argv, const EnvChanges& env = {});

// What a program wrote, one line an element, without the line ends.
std::vector<std::string> Lines(const std::string& text);

// Besides its runtime folder, a started Quillom looks for an earlier start of the same user in
// a folder under the temporary folder and one under the cache folder. These point both under
// `folder` (the temporary one made here), so that a Quillom the same user runs elsewhere on the
// machine, with a lock in /tmp or the home's cache, is never taken for the one under test.
EnvChanges PrivateFallbackPlaces(const std::string& folder);

} // namespace quillom::test
