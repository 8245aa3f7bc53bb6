// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a program with posix_spawn, its standard output and error going to files in a
// private folder, so that nothing it writes can block it however much it writes.
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace quillom::test {

namespace {

// Start builds the child's environment and argument list, spawns it and keeps its process id in
// `pid_`. A positive `pid_` means a child not yet reaped, and Wait, Ended and WaitStopped set it
// back to -1 once they have collected its end, so each status is given out once. The output files
// outlive the child and go with the object, so Out and Err work during and after the run.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ChildProcess::~ChildProcess() {
    // SIGKILL cannot be caught and also ends a stopped child, so the wait inside Stop finishes. It
    // comes before the removal so that the child is gone when its folder is deleted.
    if (pid_ > 0) {
        Stop(SIGKILL);
    }
    if (!dir_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const EnvChanges& env,
                         std::string& error) {
    if (dir_.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillom-child-XXXXXX");
        // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real path
        // afterwards. A later Start reuses the folder and empties both files.
        if (mkdtemp(pattern.data()) == nullptr) {
            error = std::string("mkdtemp: ") + std::strerror(errno);
            return false;
        }
        dir_ = pattern;
    }
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Splits at the first '=' only: "A=b=c" becomes name "A", value "b=c".
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            variables[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : env) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> env_entries;
    for (const auto& [name, value] : variables) {
        env_entries.push_back(name + "=" + value);
    }
    // Pointers are taken only once `env_entries` is complete, as its growth could move the strings
    // they point into.
    std::vector<char*> envp;
    for (std::string& entry : env_entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    const std::string out = dir_ + "/out";
    const std::string err = dir_ + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input meets the end at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message uses `spawned`, not errno.
    if (spawned != 0) {
        pid_ = -1;
        error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return false;
    }
    return true;
}

int ChildProcess::Wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The system may give a reaped id to another process, so it is forgotten before a later Stop
    // could signal it.
    pid_ = -1;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> ChildProcess::Ended() {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, waitpid returns 0 while the child has not ended.
    if (done != pid_) {
        return std::nullopt;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::WaitStopped() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    // A stop does not reap the child, so `pid_` stays for a later Stop or Wait.
    if (WIFSTOPPED(status)) {
        return true;
    }
    pid_ = -1;
    return false;
}

// Blocks for as long as the child outlives the signal, for instance when it ignores it.
int ChildProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, signal);
    return Wait();
}

std::string ChildProcess::Out() const {
    return dir_.empty() ? std::string() : ReadFile(dir_ + "/out");
}

std::string ChildProcess::Err() const {
    return dir_.empty() ? std::string() : ReadFile(dir_ + "/err");
}

Finished RunToEnd(const std::vector<std::string>& argv, const EnvChanges& env) {
    ChildProcess child;
    Finished result;
    std::string error;
    if (!child.Start(argv, env, error)) {
        // `status` stays -1 here, and the reason takes the place of the error output.
        result.err = error;
        return result;
    }
    result.status = child.Wait();
    result.out = child.Out();
    result.err = child.Err();
    return result;
}

// "a\n\nb\n" gives "a", "", "b": inner empty lines count, the final line end adds none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

EnvChanges PrivateFallbackPlaces(const std::string& folder) {
    const std::filesystem::path temp = std::filesystem::path(folder) / "temp";
    std::error_code ignored;
    // True only when the folder is new, so an existing one keeps its permissions.
    if (std::filesystem::create_directories(temp, ignored)) {
        std::filesystem::permissions(temp, std::filesystem::perms::owner_all, ignored);
    }
    return {{"TMPDIR", temp.string()}, {"XDG_CACHE_HOME", folder + "/cache"}};
}

} // namespace quillom::test
