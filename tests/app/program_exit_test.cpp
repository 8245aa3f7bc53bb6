// SPDX-License-Identifier: GPL-3.0-or-later
// The built program holding a key, as a player leaves it, on a private Xvfb: killed outright or
// through X, its guard lets go of the key (the server keeps a key pressed through XTest down
// after its client is gone); closed by a signal, it lets go, saves and ends (with status 1 and
// the reason on standard error when the save fails), and a second signal ends it at once;
// started under nohup, SIGHUP stays ignored.
// The pad that holds the key is an SDL virtual pad preloaded into the program
// (tests/support/pad_preload.cpp), its button 1 held from the start, so the default profile holds
// key 1.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "child_process.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

// kill(2) for one process of the test's. A pid of 0 or below would signal a process group or
// every process the test may signal (all of them, as root): a start that failed leaves -1.
int SignalOne(pid_t pid, int signal) {
    if (pid <= 0) {
        ADD_FAILURE() << "no process to signal: " << pid;
        errno = ESRCH;
        return -1;
    }
    return ::kill(pid, signal);
}

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Generous: the sanitizer build starts slowly on a busy machine. Only there so that a broken
// program fails the test instead of hanging it.
constexpr auto kStartLimit = std::chrono::seconds(180);
constexpr auto kEndLimit = std::chrono::seconds(60);

// A descriptor that becomes readable when `pid` ends, or -1. (The system call itself: this
// glibc's <sys/pidfd.h> declares pidfd_open without C linkage.)
int PidEndFd(pid_t pid) {
    return int(syscall(SYS_pidfd_open, pid, 0));
}

// One line of /proc/PID/status ("SigIgn", "SigCgt") as a mask.
uint64_t SignalMask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    return 0;
}

bool InMask(uint64_t mask, int signal) {
    return (mask >> (signal - 1) & 1) != 0;
}

std::string ExeOf(pid_t pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

// A child process of the program: its guard, which runs the program's own executable, or else
// the web panel's browser; -1 when there is none.
pid_t ChildOf(pid_t program, bool guard) {
    const std::string exe = ExeOf(program);
    std::ifstream children("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) +
                           "/children");
    for (pid_t child = 0; children >> child;) {
        if ((ExeOf(child) == exe) == guard) {
            return child;
        }
    }
    return -1;
}

// Ended: gone, or a zombie that whoever it was handed to once the program was gone has not
// reaped (yet).
bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return true;
    }
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && text.compare(name_end, 3, ") Z") == 0;
}

class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(xvfb_.Start("1280x1024x24", error)) << error;
        witness_ = XOpenDisplay(xvfb_.Display().c_str());
        ASSERT_NE(witness_, nullptr);
        key_1_ = XKeysymToKeycode(witness_, XK_1);
        ASSERT_NE(key_1_, 0);
        // Every key going down or up anywhere reaches the witness, whatever holds the focus:
        // the waits below sleep until something happens instead of asking again and again.
        int opcode = 0;
        int first_event = 0;
        int first_error = 0;
        ASSERT_TRUE(
            XQueryExtension(witness_, "XInputExtension", &opcode, &first_event, &first_error));
        int major = 2;
        int minor = 2;
        ASSERT_EQ(XIQueryVersion(witness_, &major, &minor), Success);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
        XISelectEvents(witness_, DefaultRootWindow(witness_), &mask, 1);
        XSync(witness_, False);

        // The program in a folder of its own, so that its profile is written there, beside a
        // stand-in for the web panel's browser that loads nothing (the real one is not needed
        // and, as root, would stop the start-up with a message box).
        std::string pattern = std::string(QUILLOM_TEST_WORK_DIR) + "/program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
        // A runtime folder of its own, and fallback places of its own (Env): programs of other
        // tests running beside this one are not this one's first start.
        runtime_ = folder_ / "run";
        ASSERT_TRUE(fs::create_directory(runtime_));
        fs::permissions(runtime_, fs::perms::owner_all);
        program_ = folder_ / "quillom";
        std::error_code link_error;
        fs::create_hard_link(QUILLOM_PROGRAM, program_, link_error);
        if (link_error) {
            fs::copy_file(QUILLOM_PROGRAM, program_);
        }
        // Where the test leaves a file named panel-outlives, the stand-in stays once the
        // program is gone, as a browser's process might.
        std::ofstream(folder_ / "quillom-webpanel")
            << "#!/bin/sh\ncat >/dev/null\n"
               "if [ -e \"${0%/*}/panel-outlives\" ]; then exec sleep 600; fi\n";
        fs::permissions(folder_ / "quillom-webpanel", fs::perms::owner_all);
    }

    void TearDown() override {
        if (panel_ > 0) {
            SignalOne(panel_, SIGKILL);
        }
        if (program_run_.Running()) {
            if (HasFailure()) {
                std::cerr << "--- the program wrote:\n" << program_run_.Err();
            }
            program_run_.Stop(SIGKILL);
        } else if (HasFailure()) {
            std::cerr << "--- the program wrote:\n" << program_run_.Err();
        }
        for (int* end : {&program_end_, &guard_end_, &other_end_, &err_watch_}) {
            if (*end >= 0) {
                close(*end);
            }
        }
        // The connection goes before its server: Xlib ends the process on a lost server.
        if (witness_ != nullptr) {
            XCloseDisplay(witness_);
        }
        xvfb_.Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Starts the program (behind `wrapper`, e.g. nohup, when given) with the pad's button 1
    // held, and waits until its key is down. `more` adds to the program's environment.
    void StartHoldingKey1(const std::string& wrapper = {}, const test::EnvChanges& more = {}) {
        std::vector<std::string> argv = {program_.string(), "--pad-layout=raw"};
        if (!wrapper.empty()) {
            argv.insert(argv.begin(), wrapper);
        }
        std::string error;
        ASSERT_TRUE(program_run_.Start(argv, Env(more), error)) << error;
        for (int* end : {&program_end_, &guard_end_}) {
            if (*end >= 0) {
                close(*end);
                *end = -1;
            }
        }
        program_end_ = PidEndFd(program_run_.Pid());
        ASSERT_GE(program_end_, 0) << std::strerror(errno);
        ASSERT_TRUE(
            WaitUntil([&] { return Key1Down() || program_run_.Ended().has_value(); }, kStartLimit));
        ASSERT_TRUE(program_run_.Running()) << "the program ended before it held the key";
        ASSERT_TRUE(Key1Down());
        guard_ = ChildOf(program_run_.Pid(), true);
        ASSERT_GT(guard_, 0) << "the program has no guard process";
        guard_end_ = PidEndFd(guard_);
        ASSERT_GE(guard_end_, 0) << std::strerror(errno);
    }

    // Starts the program with `args` and watches for its end.
    void StartWith(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {program_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        ASSERT_TRUE(program_run_.Start(argv, Env(), error)) << error;
        program_end_ = PidEndFd(program_run_.Pid());
    }

    // The environment the program runs in, with `more` added.
    test::EnvChanges Env(const test::EnvChanges& more = {}) const {
        test::EnvChanges env = {
            {"XDG_RUNTIME_DIR", runtime_.string()},
            {"DISPLAY", xvfb_.Display()},
            {"QT_QPA_PLATFORM", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SESSION_MANAGER", std::nullopt},
            {"LD_PRELOAD", QUILLOM_TEST_PAD},
            {"QUILLOM_TEST_PAD_BUTTONS", "1"},
            // The preloaded pad comes before the sanitizer's runtime; leaks are the in-process
            // suites' to find (an X connection killed from outside ends the program through
            // exit(), with everything still allocated).
            {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"},
            // The browser's sandbox check would refuse to start the panel as root.
            {"QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"},
        };
        env.merge(test::PrivateFallbackPlaces(folder_.string()));
        for (const auto& [name, value] : more) {
            env[name] = value;
        }
        return env;
    }

    // Starts the program again beside the running one and waits for its end: its status, or
    // nullopt when it did not end in time.
    std::optional<int> StartAgain(const std::vector<std::string>& args = {"--pad-layout=raw"},
                                  const test::EnvChanges& more = {}) {
        std::vector<std::string> argv = {program_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string error;
        if (!second_run_.Start(argv, Env(more), error)) {
            ADD_FAILURE() << error;
            return std::nullopt;
        }
        other_end_ = PidEndFd(second_run_.Pid());
        std::optional<int> status;
        WaitUntil([&] { return (status = second_run_.Ended()).has_value(); }, kStartLimit);
        return status;
    }

    // Checks `done` whenever something happens that may change it (a key going down or up,
    // the program or its guard ending) until it holds; false when `limit` passes first.
    bool WaitUntil(const std::function<bool()>& done, steady_clock::duration limit) {
        const auto deadline = steady_clock::now() + limit;
        for (;;) {
            while (witness_ != nullptr && XPending(witness_) > 0) {
                XEvent event;
                XNextEvent(witness_, &event); // a wake-up: `done` asks the server itself
                CountKey1(event);
            }
            if (err_watch_ >= 0) {
                char events[4096];
                while (read(err_watch_, events, sizeof events) > 0) {
                }
            }
            if (done()) {
                return true;
            }
            if (witness_ != nullptr && XEventsQueued(witness_, QueuedAlready) > 0) {
                continue; // came in while `done` asked
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            int* const ends[] = {&program_end_, &guard_end_, &other_end_};
            pollfd watched[] = {{witness_ != nullptr ? ConnectionNumber(witness_) : -1, POLLIN, 0},
                                {*ends[0], POLLIN, 0},
                                {*ends[1], POLLIN, 0},
                                {*ends[2], POLLIN, 0},
                                {err_watch_, POLLIN, 0}};
            if (poll(watched, std::size(watched), int(left.count())) < 0 && errno != EINTR) {
                return false;
            }
            // An end is news once; from then on its descriptor would wake every round.
            for (size_t i = 0; i < std::size(ends); ++i) {
                if ((watched[i + 1].revents & POLLIN) != 0) {
                    close(*ends[i]);
                    *ends[i] = -1;
                }
            }
        }
    }

    // From now on whatever the program writes on standard error wakes WaitUntil.
    void WatchProgramErr() {
        err_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(err_watch_, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(err_watch_, program_run_.ErrPath().c_str(), IN_MODIFY), 0)
            << std::strerror(errno);
    }

    bool ErrHas(const std::string& text) const {
        return program_run_.Err().find(text) != std::string::npos;
    }

    // Counts key 1's raw presses and releases, as the server took them.
    void CountKey1(XEvent& event) {
        if (event.type != GenericEvent || !XGetEventData(witness_, &event.xcookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        // Each key event comes once from the device that made it and once more through the
        // keyboard it is attached to: the first is counted.
        if (raw->detail == key_1_ && raw->deviceid == raw->sourceid) {
            if (event.xcookie.evtype == XI_RawKeyPress) {
                ++key_1_presses_;
            } else if (event.xcookie.evtype == XI_RawKeyRelease) {
                ++key_1_releases_;
            }
        }
        XFreeEventData(witness_, &event.xcookie);
    }

    // The guard ends with the program, whatever ended it.
    void ExpectGuardEnds() {
        EXPECT_TRUE(WaitUntil([&] { return ProcessGone(guard_); }, kEndLimit))
            << "the guard outlived the program";
    }

    bool Key1Down() const {
        char keys[32] = {};
        XQueryKeymap(witness_, keys);
        return (keys[key_1_ / 8] & (1 << (key_1_ % 8))) != 0;
    }

    // Waits for the program's end: its status, or nullopt when it did not end in time.
    std::optional<int> WaitForEnd() {
        std::optional<int> status;
        WaitUntil([&] { return (status = program_run_.Ended()).has_value(); }, kEndLimit);
        return status;
    }

    bool ProfileSaved() const { return fs::exists(folder_ / "TheSets.txt"); }

    // The top-level windows, bottom to top.
    std::vector<Window> TopLevelWindows() const {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> windows;
        if (XQueryTree(witness_, DefaultRootWindow(witness_), &root, &parent, &children, &count) !=
            0) {
            windows.assign(children, children + count);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return windows;
    }

    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(witness_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // Whether the window is the program's: its class is "quillom".
    bool OfProgram(Window window) const {
        XClassHint hint{};
        if (XGetClassHint(witness_, window, &hint) == 0) {
            return false;
        }
        const bool ours = std::string(hint.res_class) == "quillom";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return ours;
    }

    // The program's top-level windows that are shown, bottom to top.
    std::vector<Window> ProgramWindows() const {
        std::vector<Window> found;
        for (Window window : TopLevelWindows()) {
            if (OfProgram(window) && Viewable(window)) {
                found.push_back(window);
            }
        }
        return found;
    }

    // The top-level window above all others.
    Window TopWindow() const {
        const std::vector<Window> windows = TopLevelWindows();
        for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
            if (Viewable(*w)) {
                return *w;
            }
        }
        return None;
    }

    // Whether the keyboard's focus is on `window` or inside it.
    bool FocusWithin(Window window) const {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(witness_, &focus, &revert);
        while (focus != None && focus != PointerRoot) {
            if (focus == window) {
                return true;
            }
            Window root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(witness_, focus, &root, &parent, &children, &count) == 0) {
                return false;
            }
            if (children != nullptr) {
                XFree(children);
            }
            focus = parent == root ? None : parent;
        }
        return false;
    }

    // A top-level window of the program's, or None.
    Window ProgramWindow() const {
        for (Window window : TopLevelWindows()) {
            if (OfProgram(window)) {
                return window;
            }
        }
        return None;
    }

    test::XvfbServer xvfb_;
    Display* witness_ = nullptr;
    KeyCode key_1_ = 0;
    fs::path folder_;
    fs::path program_;
    fs::path runtime_;
    test::ChildProcess program_run_;
    // A start beside the running program.
    test::ChildProcess second_run_;
    int key_1_presses_ = 0;
    int key_1_releases_ = 0;
    pid_t guard_ = -1;
    // The web panel's stand-in, when a test has it outlive the program.
    pid_t panel_ = -1;
    // Readable once the program or its guard has ended.
    int program_end_ = -1;
    int guard_end_ = -1;
    int other_end_ = -1;
    // Readable when the program has written on standard error (WatchProgramErr).
    int err_watch_ = -1;
};

// Nothing of the program runs at a SIGKILL, and the X server keeps the key down: the guard
// lets go of it. A process the program started (the web panel's browser) that lives on holds
// nothing of the program's that keeps the guard waiting.
TEST_F(ProgramOnX, KilledOutrightTheKeyComesUp) {
    std::ofstream(folder_ / "panel-outlives").put('\n');
    StartHoldingKey1();
    panel_ = ChildOf(program_run_.Pid(), false);
    ASSERT_GT(panel_, 0) << "the program started no web panel";
    EXPECT_EQ(program_run_.Stop(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "key 1 stayed down";
    ExpectGuardEnds();
    EXPECT_FALSE(ProcessGone(panel_)) << "the web panel's stand-in did not outlive the program";
}

// Its window killed through X (xkill): the program loses its window's connection and ends
// there, without its orderly close; its guard lets go of the key.
TEST_F(ProgramOnX, ItsWindowKilledThroughXTheKeyComesUp) {
    StartHoldingKey1();
    const Window window = ProgramWindow();
    ASSERT_NE(window, None);
    XKillClient(witness_, window);
    XSync(witness_, False);
    EXPECT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "key 1 stayed down";
    EXPECT_TRUE(WaitForEnd().has_value()) << "the program outlived its window";
    ExpectGuardEnds();
}

// One signal: the orderly close lets go of the key, saves the profile and ends normally.
TEST_F(ProgramOnX, OneSignalClosesInOrder) {
    StartHoldingKey1();
    SignalOne(program_run_.Pid(), SIGTERM);
    EXPECT_EQ(WaitForEnd(), std::optional<int>(0));
    EXPECT_TRUE(ProfileSaved());
    EXPECT_FALSE(Key1Down());
    EXPECT_EQ(program_run_.Err().find("无法保存设置"), std::string::npos) << program_run_.Err();
    ExpectGuardEnds();
}

// A signal's close whose save fails (a directory where TheSets.txt should be): the key goes up
// all the same, the reason is said on standard error, and the exit status is not 0, so that a
// script or a session log shows the bindings were not kept.
TEST_F(ProgramOnX, OneSignalThatCannotSaveSaysSoAndFails) {
    // The system's reason in words the test knows.
    ASSERT_NO_FATAL_FAILURE(StartHoldingKey1({}, {{"LC_ALL", "C.UTF-8"}}));
    // Made once the program runs: a folder there at the start stops the start.
    ASSERT_TRUE(fs::create_directory(folder_ / "TheSets.txt"));
    SignalOne(program_run_.Pid(), SIGTERM);
    EXPECT_EQ(WaitForEnd(), std::optional<int>(1));
    EXPECT_FALSE(Key1Down());
    EXPECT_NE(program_run_.Err().find("无法保存设置：Is a directory\n"), std::string::npos)
        << program_run_.Err();
    EXPECT_TRUE(fs::is_directory(folder_ / "TheSets.txt"));
    ExpectGuardEnds();
}

// Two signals (here both pending when the program resumes, so the second surely comes before
// the close is done): the program lets go of the key and ends at once, by the signal, without
// the save.
TEST_F(ProgramOnX, ASecondSignalEndsItAtOnce) {
    StartHoldingKey1();
    const pid_t pid = program_run_.Pid();
    ASSERT_EQ(SignalOne(pid, SIGSTOP), 0);
    ASSERT_TRUE(program_run_.WaitStopped());
    SignalOne(pid, SIGINT);
    SignalOne(pid, SIGTERM);
    SignalOne(pid, SIGCONT);
    const std::optional<int> status = WaitForEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(*status == 128 + SIGINT || *status == 128 + SIGTERM) << *status;
    EXPECT_FALSE(ProfileSaved());
    // The key-up it sent before its end reaches the server in its own time.
    EXPECT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "key 1 stayed down";
}

// Started under nohup, the program keeps SIGHUP ignored and catches the others; started
// plainly, it catches all three.
TEST_F(ProgramOnX, UnderNohupSighupStaysIgnored) {
    StartHoldingKey1("nohup");
    const pid_t pid = program_run_.Pid();
    EXPECT_TRUE(InMask(SignalMask(pid, "SigIgn"), SIGHUP));
    EXPECT_FALSE(InMask(SignalMask(pid, "SigCgt"), SIGHUP));
    EXPECT_TRUE(InMask(SignalMask(pid, "SigCgt"), SIGTERM));
    EXPECT_TRUE(InMask(SignalMask(pid, "SigCgt"), SIGINT));
    SignalOne(pid, SIGHUP);
    EXPECT_TRUE(Key1Down());
    EXPECT_TRUE(program_run_.Running() && !program_run_.Ended().has_value());
    SignalOne(pid, SIGTERM);
    EXPECT_EQ(WaitForEnd(), std::optional<int>(0));
}

TEST_F(ProgramOnX, StartedPlainlyItCatchesSighup) {
    StartHoldingKey1();
    const pid_t pid = program_run_.Pid();
    EXPECT_TRUE(InMask(SignalMask(pid, "SigCgt"), SIGHUP));
    SignalOne(pid, SIGHUP);
    EXPECT_EQ(WaitForEnd(), std::optional<int>(0));
    EXPECT_TRUE(ProfileSaved());
}

// The guard killed while the program runs: the program collects it (no zombie stays), says so,
// and starts a new one, which lets go of the key when the program is then killed outright.
TEST_F(ProgramOnX, AKilledGuardIsCollectedAndStartedAgain) {
    StartHoldingKey1();
    WatchProgramErr();
    const pid_t first_guard = guard_;
    ASSERT_EQ(SignalOne(first_guard, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return ErrHas("a new one runs"); }, kEndLimit))
        << program_run_.Err();
    EXPECT_TRUE(ErrHas("was killed by signal 9")) << program_run_.Err();
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first_guard))) << "the guard is a zombie";
    guard_ = ChildOf(program_run_.Pid(), true);
    ASSERT_GT(guard_, 0) << "no new guard runs";
    EXPECT_NE(guard_, first_guard);
    close(guard_end_);
    guard_end_ = PidEndFd(guard_);

    EXPECT_EQ(program_run_.Stop(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "key 1 stayed down";
    ExpectGuardEnds();
}

// The X server gone under the program: it saves the profile first, as a close by a signal does,
// removes its socket (a new start then runs at once) and ends with status 1.
TEST_F(ProgramOnX, TheXServerLostSavesAndRemovesTheSocket) {
    StartHoldingKey1();
    ASSERT_TRUE(fs::is_socket(runtime_ / "quillom.socket"));
    ASSERT_FALSE(ProfileSaved());
    // The witness goes first: Xlib would end the test on its lost server.
    XCloseDisplay(witness_);
    witness_ = nullptr;
    xvfb_.Stop();
    EXPECT_EQ(WaitForEnd(), std::optional<int>(1)) << program_run_.Err();
    EXPECT_TRUE(ProfileSaved()) << program_run_.Err();
    EXPECT_FALSE(fs::exists(runtime_ / "quillom.socket"));
    ExpectGuardEnds();
}

// What start-up has to say, from a cause a player meets (the web panel's browser refusing to run
// as root in its sandbox, a panel address that is no address), comes in a box once the window is
// up, and on standard error: it holds nothing meanwhile. The ticks run (the pad's key goes down),
// a termination signal closes the program in order, saving the profile, and a second start is
// answered at once.
struct StartupBlocker {
    const char* name;
    test::EnvChanges env;
    // In the message, whatever the language.
    const char* says;
    bool needs_root;
};

enum class EndBy { kSignal, kSecondStart };

void PrintTo(const StartupBlocker& blocker, std::ostream* out) {
    *out << blocker.name;
}

void PrintTo(EndBy end, std::ostream* out) {
    *out << (end == EndBy::kSignal ? "SIGTERM" : "a second start");
}

class StartupMessage : public ProgramOnX,
                       public ::testing::WithParamInterface<std::tuple<StartupBlocker, EndBy>> {
protected:
    // A box of the program's is up: a window of its own titled "Quillom".
    bool BoxShown() const {
        for (Window window : ProgramWindows()) {
            char* name = nullptr;
            const bool box = XFetchName(witness_, window, &name) != 0 && name != nullptr &&
                             std::string(name) == "Quillom";
            if (name != nullptr) {
                XFree(name);
            }
            if (box) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(StartupMessage, HoldsNothing) {
    const auto& [blocker, end] = GetParam();
    if (!QUILLOM_TEST_WEB_PANEL) {
        GTEST_SKIP() << "built without the web panel, whose start gives these messages";
    }
    if (blocker.needs_root && geteuid() != 0) {
        GTEST_SKIP() << "the browser refuses its sandbox only as root";
    }
    // Every window the program maps wakes the waits.
    XSelectInput(witness_, DefaultRootWindow(witness_), SubstructureNotifyMask);
    XSync(witness_, False);
    StartHoldingKey1({}, blocker.env);
    ASSERT_TRUE(WaitUntil([&] { return BoxShown(); }, kStartLimit)) << "no box came";
    EXPECT_TRUE(ErrHas(blocker.says)) << program_run_.Err();
    if (end == EndBy::kSignal) {
        SignalOne(program_run_.Pid(), SIGTERM);
        EXPECT_EQ(WaitForEnd(), std::optional<int>(0)) << program_run_.Err();
        EXPECT_TRUE(ProfileSaved());
        EXPECT_FALSE(Key1Down());
    } else {
        EXPECT_EQ(StartAgain(), std::optional<int>(0)) << second_run_.Err();
        EXPECT_EQ(second_run_.Err(), "");
        EXPECT_TRUE(program_run_.Running() && !program_run_.Ended().has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, StartupMessage,
    ::testing::Combine(
        ::testing::Values(StartupBlocker{"RootWarning",
                                         {{"QTWEBENGINE_CHROMIUM_FLAGS", std::nullopt},
                                          {"QTWEBENGINE_DISABLE_SANDBOX", std::nullopt}},
                                         "root",
                                         true},
                          StartupBlocker{"BadPanelAddress",
                                         {{"QUILLOM_PANEL_URL", "not-an-address"}},
                                         "not-an-address",
                                         false}),
        ::testing::Values(EndBy::kSignal, EndBy::kSecondStart)),
    [](const ::testing::TestParamInfo<StartupMessage::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == EndBy::kSignal ? "_Sigterm" : "_SecondStart");
    });

// The preloaded pad's request pipes, and the pipe that stands in for its device node.
class PadPipes {
public:
    explicit PadPipes(const fs::path& folder) : folder_(folder) {
        for (const char* name : {"to-pad", "from-pad", "pad-node"}) {
            EXPECT_EQ(mkfifo((folder / name).c_str(), 0600), 0) << std::strerror(errno);
        }
        to_ = open((folder / "to-pad").c_str(), O_RDWR | O_CLOEXEC);
        from_ = open((folder / "from-pad").c_str(), O_RDWR | O_CLOEXEC);
    }
    ~PadPipes() {
        close(to_);
        close(from_);
    }
    PadPipes(const PadPipes&) = delete;
    PadPipes& operator=(const PadPipes&) = delete;

    test::EnvChanges Env() const {
        return {{"QUILLOM_TEST_PAD_IN", (folder_ / "to-pad").string()},
                {"QUILLOM_TEST_PAD_OUT", (folder_ / "from-pad").string()},
                {"QUILLOM_TEST_PAD_NODE", (folder_ / "pad-node").string()}};
    }

    // The pad's next line, or "" when none comes within a minute.
    std::string Receive() {
        std::string line;
        for (char c = 0; c != '\n';) {
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 60000) != 1 || read(from_, &c, 1) != 1) {
                return "";
            }
            if (c != '\n') {
                line += c;
            }
        }
        return line;
    }
    // A request that has no answer.
    void Send(const std::string& request) {
        const std::string text = request + "\n";
        EXPECT_EQ(write(to_, text.data(), text.size()), ssize_t(text.size()));
    }
    std::string Ask(const std::string& request) {
        Send(request);
        return Receive();
    }

private:
    fs::path folder_;
    int to_ = -1;
    int from_ = -1;
};

// At rest the program stops polling the pad and sleeps on its node; each change of the pad
// wakes it and is sent: a release while it sleeps holding a key, then a press from rest.
TEST_F(ProgramOnX, AtRestItSleepsOnThePadsNodeAndWakesOnEachChange) {
    PadPipes pad(folder_);
    StartHoldingKey1({}, pad.Env());
    ASSERT_EQ(pad.Receive(), "ready");
    // No poll for 100 ms, twenty periods of the tick: asleep.
    ASSERT_EQ(pad.Ask("idle 100"), "idle") << "the program polls on at rest";
    ASSERT_EQ(pad.Ask("button 0 0").rfind("applied", 0), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "the release was lost";
    ASSERT_EQ(pad.Ask("idle 100"), "idle") << "the program polls on at rest";
    ASSERT_EQ(pad.Ask("button 0 1").rfind("applied", 0), 0u);
    EXPECT_TRUE(WaitUntil([&] { return Key1Down(); }, kEndLimit)) << "the press was lost";
}

// Pads that never quite rest: both sticks wandering by two units, and a node that reports over
// and over with nothing changed. Each report costs the program one read of the pad and no
// tick (which would poll 200 times a second beside it); a press among them is still sent, and
// once the reports stop the program sleeps again.
TEST_F(ProgramOnX, ReportsThatChangeNothingCostOneReadEach) {
    PadPipes pad(folder_);
    StartHoldingKey1({}, pad.Env());
    ASSERT_EQ(pad.Receive(), "ready");
    pad.Send("rest");
    ASSERT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "the release was lost";
    ASSERT_EQ(pad.Ask("idle 100"), "idle") << "the program polls on at rest";
    for (const char* restless : {"wander 250 2", "wander 60 2", "stream 250"}) {
        SCOPED_TRACE(restless);
        pad.Send("mark");
        pad.Send(restless);
        unsigned long reports = 0;
        unsigned long polls = 0;
        const auto count = [&](const std::string& request) {
            return std::sscanf(pad.Ask(request).c_str(), "count %lu %lu", &reports, &polls) == 2;
        };
        // The pad's own thread paces the reports and answers once it has made 120.
        ASSERT_TRUE(count("reports 120")) << "the pad did not report";
        ASSERT_GE(reports, 120u);
        pad.Send("rest");
        ASSERT_TRUE(count("count"));
        // A few to spare, for the rest at the end.
        EXPECT_LE(polls, reports + 10) << "reads beyond one a report: the ticks ran";
        EXPECT_GT(polls, 0u) << "the reports were not read";
        ASSERT_EQ(pad.Ask("idle 100"), "idle") << "the program polls on after the reports";
    }
    // A press among the wandering reports is sent.
    pad.Send("wander 250 2");
    ASSERT_EQ(pad.Ask("button 0 1").rfind("applied", 0), 0u);
    EXPECT_TRUE(WaitUntil([&] { return Key1Down(); }, kEndLimit)) << "the press was lost";
    pad.Send("rest");
}

// A second start brings the running window to the front (shown, above the others, with the
// keyboard) and ends with status 0: one window, and one key event for each change of the pad.
// --help, --version and --list-pads answer beside the running program as always.
TEST_F(ProgramOnX, ASecondStartBringsTheWindowToTheFrontAndEnds) {
    PadPipes pad(folder_);
    StartHoldingKey1({}, pad.Env());
    ASSERT_EQ(pad.Receive(), "ready");
    const Window window = ProgramWindow();
    ASSERT_NE(window, None);
    // A window of the witness's covers the program's and takes the keyboard.
    const Window cover =
        XCreateSimpleWindow(witness_, DefaultRootWindow(witness_), 0, 0, 1280, 1024, 0, 0, 0);
    XSelectInput(witness_, DefaultRootWindow(witness_), SubstructureNotifyMask);
    XSelectInput(witness_, window, FocusChangeMask | StructureNotifyMask);
    XMapRaised(witness_, cover);
    XSync(witness_, False);
    XSetInputFocus(witness_, cover, RevertToPointerRoot, CurrentTime);
    XSync(witness_, False);
    ASSERT_EQ(TopWindow(), cover);
    ASSERT_FALSE(FocusWithin(window));

    EXPECT_EQ(StartAgain(), std::optional<int>(0)) << second_run_.Err();
    EXPECT_EQ(second_run_.Err(), "");
    EXPECT_TRUE(WaitUntil([&] { return TopWindow() == window && FocusWithin(window); }, kEndLimit))
        << "the running window did not come to the front";
    EXPECT_EQ(ProgramWindows().size(), 1u);
    EXPECT_TRUE(program_run_.Running());

    const test::EnvChanges env = Env();
    const test::Finished help = test::RunToEnd({program_.string(), "--help"}, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quillom", 0), 0u) << help.out;
    const test::Finished version = test::RunToEnd({program_.string(), "--version"}, env);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quillom ", 0), 0u) << version.out;
    const test::Finished pads = test::RunToEnd({program_.string(), "--list-pads"}, env);
    EXPECT_EQ(pads.status, 0) << pads.err;
    EXPECT_EQ(pads.out.rfind("0: ", 0), 0u) << pads.out;

    // Pressed and released again from rest: one press and one release reach the server.
    ASSERT_EQ(pad.Ask("button 0 0").rfind("applied", 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "the release was lost";
    XSync(witness_, False);
    WaitUntil([] { return true; }, kEndLimit); // takes in what came before
    key_1_presses_ = 0;
    key_1_releases_ = 0;
    ASSERT_EQ(pad.Ask("button 0 1").rfind("applied", 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Key1Down() && key_1_presses_ > 0; }, kEndLimit))
        << "the press was lost";
    ASSERT_EQ(pad.Ask("button 0 0").rfind("applied", 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return !Key1Down() && key_1_releases_ > 0; }, kEndLimit));
    XSync(witness_, False);
    WaitUntil([] { return true; }, kEndLimit);
    EXPECT_EQ(key_1_presses_, 1);
    EXPECT_EQ(key_1_releases_, 1);
    XDestroyWindow(witness_, cover);
}

// A first program killed outright leaves its socket behind; the next start runs all the same,
// and answers a start after it.
TEST_F(ProgramOnX, AFirstStartKilledOutrightDoesNotStopTheNext) {
    StartHoldingKey1();
    EXPECT_EQ(program_run_.Stop(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !Key1Down(); }, kEndLimit)) << "key 1 stayed down";
    ASSERT_TRUE(fs::is_socket(runtime_ / "quillom.socket")) << "no socket was left behind";

    StartHoldingKey1();
    EXPECT_EQ(StartAgain(), std::optional<int>(0)) << second_run_.Err();
    EXPECT_EQ(ProgramWindows().size(), 1u);
}

// The runtime folder missing at the first start: the lock is held in a private folder of the
// program's own under the temporary folder, and the runtime folder made afterwards does not give
// the second start a lock of its own. Silent connections to the running program's socket hold
// up neither its window nor that second start.
TEST_F(ProgramOnX, OneWindowWhenTheRuntimeFolderIsMadeAfterTheFirstStart) {
    ASSERT_TRUE(fs::remove(runtime_));
    const fs::path temp = folder_ / "tmp";
    ASSERT_TRUE(fs::create_directory(temp));
    fs::permissions(temp, fs::perms::owner_all);
    const test::EnvChanges places = {{"TMPDIR", temp.string()},
                                     {"XDG_CACHE_HOME", (folder_ / "cache").string()}};
    StartHoldingKey1({}, places);
    const fs::path socket_path = temp / ("quillom-" + std::to_string(geteuid())) / "quillom.socket";
    ASSERT_TRUE(fs::is_socket(socket_path));
    // Qt itself may have made it by now, as the running program's own start did.
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);

    std::vector<int> silent;
    for (int i = 0; i < 10; ++i) {
        silent.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_path.c_str());
        ASSERT_EQ(connect(silent.back(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
    }
    EXPECT_EQ(StartAgain({"--pad-layout=raw"}, places), std::optional<int>(0)) << second_run_.Err();
    EXPECT_EQ(second_run_.Err(), "");
    EXPECT_EQ(ProgramWindows().size(), 1u);
    EXPECT_TRUE(program_run_.Running());
    EXPECT_FALSE(fs::exists(runtime_ / "quillom.socket"));
    for (const int fd : silent) {
        close(fd);
    }
}

// A second start that names another profile still only brings the running window to the front,
// and says which profile that window uses.
TEST_F(ProgramOnX, ASecondStartWithAnotherProfileSaysWhichIsInUse) {
    StartHoldingKey1();
    const fs::path other = folder_ / "mage.txt";
    EXPECT_EQ(StartAgain({"--pad-layout=raw", "--profile", other.string()}), std::optional<int>(0));
    EXPECT_EQ(second_run_.Err(), "quillom: Quillom is already running, with the profile '" +
                                     (folder_ / "TheSets.txt").string() + "'; close it to use '" +
                                     other.string() + "'\n");
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(ProgramWindows().size(), 1u);
}

// --profile FILE: the window's title names the file, and the close saves there (the file made
// at that first save), not at the default place.
TEST_F(ProgramOnX, AProfileNamedOnTheCommandLineIsTheOneSaved) {
    const fs::path builds = folder_ / "builds";
    ASSERT_TRUE(fs::create_directory(builds));
    const fs::path warrior = builds / "warrior.txt";
    ASSERT_NO_FATAL_FAILURE(StartWith({"--pad-layout=raw", "--profile=" + warrior.string()}));
    ASSERT_TRUE(
        WaitUntil([&] { return Key1Down() || program_run_.Ended().has_value(); }, kStartLimit));
    const Window window = ProgramWindow();
    ASSERT_NE(window, None);
    char* name = nullptr;
    ASSERT_NE(XFetchName(witness_, window, &name), 0);
    EXPECT_EQ(std::string(name), "Quillom_V1.07 - " + warrior.string());
    XFree(name);
    SignalOne(program_run_.Pid(), SIGTERM);
    EXPECT_EQ(WaitForEnd(), std::optional<int>(0)) << program_run_.Err();
    EXPECT_TRUE(fs::is_regular_file(warrior));
    EXPECT_FALSE(ProfileSaved());
}

// --diagnose beside the X server and the test pad (with its stand-in node): the plain X server,
// its extensions, the pad with its GUID and node, and whether a Quillom runs.
TEST_F(ProgramOnX, DiagnoseSeesTheServerThePadAndTheRunningProgram) {
    PadPipes pad(folder_);
    const auto diagnose = [&] {
        return test::RunToEnd({program_.string(), "--diagnose", "--pad-layout=raw"},
                              Env(pad.Env()));
    };
    const test::Finished alone = diagnose();
    EXPECT_EQ(alone.status, 0) << alone.err;
    const std::string& out = alone.out;
    const std::string node = (folder_ / "pad-node").string();
    for (const std::string& line : {
             "\nsession: X11 (DISPLAY=" + xvfb_.Display() + ")\n",
             std::string("\nXTEST: present (version 2."),
             std::string("\nXInput: present (version 2."),
             std::string("\npad 0: "),
             "\n  device node: " + node + "\n",
             "\n  at rest: sleeps on " + node + ": only changes the kernel passes on wake it\n",
             std::string("\npad 1: no pad\n"),
             "\nprofile: " + (folder_ / "TheSets.txt").string() + "\n",
             "\nruntime folder: " + runtime_.string() + " (usable, the first a start tries)\n",
             std::string("\nsingle instance: no Quillom is running\n"),
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << "no '" << line << "' in:\n" << out;
    }
    EXPECT_TRUE(std::regex_search(out, std::regex("\n  GUID: [0-9a-f]{32}\n"))) << out;
    EXPECT_TRUE(
        std::regex_search(out, std::regex("\nX server: .+, release [0-9]+, protocol 11.0\n")))
        << out;

    StartHoldingKey1({}, pad.Env());
    ASSERT_EQ(pad.Receive(), "ready");
    const test::Finished beside = diagnose();
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_NE(beside.out.find("\nsingle instance: a Quillom is running (it holds the lock in " +
                              runtime_.string() + ")\n"),
              std::string::npos)
        << beside.out;
}

// --record as a player uses it: the program with its pad holding button 1, the trace replayed by
// the replay tool.
class RecordedProgram : public ProgramOnX {
protected:
    // Starts the program recording into `trace_` and waits until the trace holds the key's press.
    void StartRecording() {
        trace_ = folder_ / "session.trace";
        ASSERT_NO_FATAL_FAILURE(StartWith({"--pad-layout=raw", "--record=" + trace_.string()}));
        ASSERT_TRUE(
            WaitUntil([&] { return fs::exists(trace_) || program_run_.Ended(); }, kStartLimit));
        // Each write to the trace wakes the wait.
        err_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(err_watch_, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(err_watch_, trace_.c_str(), IN_MODIFY), 0)
            << std::strerror(errno);
        ASSERT_TRUE(WaitUntil(
            [&] { return Trace().find("\nsent key 49 down\n") != std::string::npos; }, kStartLimit))
            << Trace() << program_run_.Err();
        ASSERT_TRUE(Key1Down());
    }
    std::string Trace() const {
        std::ifstream in(trace_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test::Finished Replay() const {
        return test::RunToEnd({QUILLOM_REPLAY, trace_.string()},
                              {{"QT_QPA_PLATFORM", "offscreen"}, {"LD_PRELOAD", std::nullopt}});
    }
    fs::path trace_;
};

// Ended by a signal: the replay sends what the session sent (the key down, its release at the
// end) and leaves the profile the session saved, and says so; the program said how big the trace
// grew, which only its owner may read.
TEST_F(RecordedProgram, EndedInOrderItReplaysWhatWasSentAndSaved) {
    StartRecording();
    SignalOne(program_run_.Pid(), SIGTERM);
    ASSERT_EQ(WaitForEnd(), std::optional<int>(0)) << program_run_.Err();
    EXPECT_NE(program_run_.Err().find("quillom: the session is recorded in '" + trace_.string() +
                                      "' (" + std::to_string(fs::file_size(trace_)) + " bytes)"),
              std::string::npos)
        << program_run_.Err();
    EXPECT_EQ(fs::status(trace_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const test::Finished replay = Replay();
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("the replay sent exactly what the session sent (3 lines) and saved "
                              "the same profile"),
              std::string::npos)
        << replay.err << Trace();
    std::ifstream saved(folder_ / "TheSets.txt", std::ios::binary);
    std::string expected = "key 49 down\nkey 49 up\nexit\n";
    for (std::string line; std::getline(saved, line);) {
        expected += "> " + line.substr(0, line.size() - 1) + "\n";
    }
    EXPECT_EQ(replay.out, expected);
}

// Killed outright, the program leaves a trace up to its last command, which replays to there.
TEST_F(RecordedProgram, KilledOutrightItsTraceReplaysUpToItsEnd) {
    StartRecording();
    SignalOne(program_run_.Pid(), SIGKILL);
    ASSERT_TRUE(WaitForEnd().has_value());
    const test::Finished replay = Replay();
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_NE(replay.err.find("the trace ends before the session did"), std::string::npos)
        << replay.err;
    EXPECT_EQ(replay.out.rfind("key 49 down\n", 0), 0u) << replay.out;
}

// The trace named as the profile itself, by the same name or another, would empty the profile
// before it is read: the start stops, and the profile stays.
TEST_F(RecordedProgram, TheProfileAsTheTraceStopsTheStart) {
    const fs::path profile = folder_ / "warrior.txt";
    std::ofstream(profile) << "87,0\r\n";
    for (const fs::path& trace : {profile, folder_ / "." / "warrior.txt"}) {
        const test::Finished run = test::RunToEnd(
            {program_.string(), "--profile=" + profile.string(), "--record=" + trace.string()},
            Env());
        EXPECT_EQ(run.status, 2) << trace;
        EXPECT_NE(run.err.find("cannot be recorded in the profile itself"), std::string::npos)
            << run.err;
        std::ifstream in(profile);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "87,0\r\n");
    }
}

// A link where the trace would go is not followed: the start stops, and what it points to stays.
TEST_F(RecordedProgram, ALinkInPlaceOfTheTraceStopsTheStart) {
    const fs::path target = folder_ / "precious.txt";
    std::ofstream(target) << "kept";
    fs::create_symlink(target, folder_ / "session.trace");
    const test::Finished run = test::RunToEnd(
        {program_.string(), "--record=" + (folder_ / "session.trace").string()}, Env());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot make the trace"), std::string::npos) << run.err;
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

} // namespace
} // namespace quillom
