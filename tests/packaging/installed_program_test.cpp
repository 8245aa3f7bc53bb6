// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program as a player meets it: installed into a prefix, started by an ordinary
// user (never root, whose rights would make every folder writable) under a private X server,
// closed with SIGTERM (which closes the window without a question and saves the profile), and
// its profile looked for where it must be: in the user's configuration folder when the
// program's folder is read-only, beside the program when that folder is the user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include "xvfb_server.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;

// Generous: the sanitizer build with its web engine starts slowly on a busy machine. These are
// only there so that a broken program fails the test instead of hanging it.
constexpr int kStartLimitMs = 180000;
constexpr int kExitLimitMs = 60000;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command to its end; its output goes to `log`.
int RunCommand(std::vector<std::string> args, const fs::path& log) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes write permission away from everything under `root`, or gives it back to the owner.
void SetWritable(const fs::path& root, bool writable) {
    const fs::perms change =
        writable ? fs::perms::owner_write
                 : fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
    std::error_code error;
    fs::permissions(root, change, how, error);
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
        if (!entry.is_symlink()) {
            fs::permissions(entry.path(), change, how, error);
        }
    }
}

struct Account {
    uid_t uid;
    gid_t gid;
};

// Root runs the program as nobody; anyone else as themselves.
Account PlayerAccount() {
    if (geteuid() != 0) {
        return {geteuid(), getegid()};
    }
    if (const passwd* nobody = getpwnam("nobody")) {
        return {nobody->pw_uid, nobody->pw_gid};
    }
    return {65534, 65534};
}

class InstalledProgram : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        char name[] = "/tmp/quillom-installed-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr) << std::strerror(errno);
        work_ = name;
        // The player must reach the installed program.
        fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        prefix_ = work_ / "prefix";
        home_ = work_ / "home";
        log_ = work_ / "log.txt";
        player_ = PlayerAccount();
    }

    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) {
            close(pidfd_);
        }
        // The connection goes before its server: Xlib ends the process on a lost server.
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
        xvfb_.Stop();
        if (HasFailure()) {
            std::cerr << "--- output of the install and of the program:\n" << ReadAll(log_);
        }
        SetWritable(work_, true);
        std::error_code error;
        fs::remove_all(work_, error);
    }

    // Starts the installed program as the player, with a clean environment of a desktop
    // session: a home, a runtime folder and a temporary folder of the test's own, the display
    // and nothing of this process's configuration. Its lock places (the runtime folder, and
    // the temporary and cache folders it falls back on) are then all this test's: another
    // program that the same player runs elsewhere on the machine is not taken for this one.
    void StartProgram() {
        // Under the sanitizers, every check stays on but two that concern libraries, not this
        // program: Chromium frees objects through a base type without a virtual destructor,
        // and the leak report cannot name the owner of the GL driver's blocks, since the driver
        // is unloaded before it runs. The in-process suites check the program's own leaks.
        std::vector<std::string> env = {
            "HOME=" + home_.string(),
            "XDG_RUNTIME_DIR=" + (work_ / "run").string(),
            "TMPDIR=" + (work_ / "tmp").string(),
            std::string("DISPLAY=") + std::getenv("DISPLAY"),
            "PATH=/usr/bin:/bin",
            "LANG=C.UTF-8",
            "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=1",
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
        };
        std::string program = (prefix_ / "bin" / "quillom").string();
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        char* argv[] = {program.data(), nullptr};
        const int log_fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(log_fd, 0);
        const bool drop = geteuid() == 0;
        const Account player = player_;
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
            if (drop && (setgroups(0, nullptr) != 0 || setgid(player.gid) != 0 ||
                         setuid(player.uid) != 0)) {
                _exit(126);
            }
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        close(log_fd);
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        ASSERT_GE(pidfd_, 0) << std::strerror(errno);
    }

    // Waits for the program's main window to be mapped (its SIGTERM handling is in place by
    // then), or for the program to end, whichever comes first.
    bool WaitForWindow() {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect) {
                    return true;
                }
            }
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {pidfd_, POLLIN, 0}};
            const int ready = poll(fds, 2, kStartLimitMs);
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0) {
                return false;
            }
        }
    }

    // How the program ended, for a failure's message: its exit status or signal, once it has.
    std::string EndOfProgram() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) {
            return "the program still runs";
        }
        pid_ = -1;
        return WIFEXITED(status)
                   ? "the program exited with " + std::to_string(WEXITSTATUS(status))
                   : "the program was ended by signal " + std::to_string(WTERMSIG(status));
    }

    // The program's exit status after SIGTERM, or -1 if it did not end normally.
    int CloseProgram() {
        if (pid_ <= 0) {
            return -1; // never started: a pid of 0 or below would signal other processes
        }
        kill(pid_, SIGTERM);
        pollfd fd = {pidfd_, POLLIN, 0};
        if (poll(&fd, 1, kExitLimitMs) <= 0) {
            return -1;
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        close(pidfd_);
        pidfd_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path work_;
    fs::path prefix_;
    fs::path home_;
    fs::path log_;
    Account player_{};
    pid_t pid_ = -1;
    int pidfd_ = -1;
    test::XvfbServer xvfb_;
    Display* display_ = nullptr;
};

TEST_P(InstalledProgram, SavesItsProfileWhereThePlayerCanWrite) {
    const bool program_folder_writable = GetParam();
    ASSERT_EQ(RunCommand({QUILLOM_CMAKE_COMMAND, "--install", QUILLOM_BUILD_DIR, "--prefix",
                          prefix_.string()},
                         log_),
              0);
    const fs::path bin = prefix_ / "bin";
    ASSERT_TRUE(fs::is_regular_file(bin / "quillom"));
    SetWritable(prefix_, false);
    if (program_folder_writable) {
        // A portable copy: the player's own folder.
        ASSERT_EQ(chown(bin.c_str(), player_.uid, player_.gid), 0);
        fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
    }
    ASSERT_TRUE(fs::create_directory(home_));
    ASSERT_EQ(chown(home_.c_str(), player_.uid, player_.gid), 0);
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::replace);
    // The player's runtime and temporary folders, as a desktop session makes them: the
    // program's lock there is this test's alone.
    for (const char* name : {"run", "tmp"}) {
        ASSERT_TRUE(fs::create_directory(work_ / name));
        ASSERT_EQ(chown((work_ / name).c_str(), player_.uid, player_.gid), 0);
        fs::permissions(work_ / name, fs::perms::owner_all, fs::perm_options::replace);
    }

    std::string error;
    ASSERT_TRUE(xvfb_.Start("1280x1024x24", error)) << error;
    display_ = XOpenDisplay(xvfb_.Display().c_str());
    ASSERT_NE(display_, nullptr);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);

    StartProgram();
    ASSERT_TRUE(WaitForWindow()) << "the window never showed; " << EndOfProgram();
    // Nothing is saved before the close: the folder is made on the first save.
    EXPECT_FALSE(fs::exists(home_ / ".config" / "quillom"));
    ASSERT_EQ(CloseProgram(), 0);

    const fs::path config = home_ / ".config" / "quillom";
    const fs::path saved = program_folder_writable ? bin / "TheSets.txt" : config / "TheSets.txt";
    ASSERT_TRUE(fs::is_regular_file(saved)) << saved;
    // The default profile: 47 lines, CR LF, starting with the follow key W (87).
    const std::string text = ReadAll(saved);
    EXPECT_EQ(text.rfind("87,0\r\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 47);
    struct stat st {};
    ASSERT_EQ(stat(saved.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, player_.uid);
    if (program_folder_writable) {
        EXPECT_FALSE(fs::exists(home_ / ".config"));
    } else {
        EXPECT_FALSE(fs::exists(bin / "TheSets.txt"));
        ASSERT_EQ(stat(config.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

INSTANTIATE_TEST_SUITE_P(Folder, InstalledProgram, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Portable" : "ReadOnlyInstall");
                         });

} // namespace
} // namespace quillom
