// SPDX-License-Identifier: GPL-3.0-or-later
// A whole program as a player runs it, measured from outside: its own X server, a window that
// stands for the game and holds the keyboard focus, the program started as an ordinary user
// with the benchmark pad preloaded into it (tests/support/pad_preload.cpp), and its whole process
// tree measured while the pad rests and while it moves. The same for any pad mapper, so that
// Quillom and a peer are measured alike.
//
//   program_bench --label=NAME --preload=LIB [--seconds=N] [--settle=N] [--user=NAME]
//                 [--probes=N] [--moving-only] -- COMMAND [ARGUMENT...]
//
// Prints `NAME.FIGURE=VALUE` lines:
//   rest.cpu_percent, moving.cpu_percent   the tree's CPU in percent of one core, the pad
//                                          thread's own taken off (moving: under the game's
//                                          window, as a player has it);
//   moving_in_view.*                       cpu_percent and wakes_per_s moving with the
//                                          program's window over the game's, in view;
//   rest.rss_mb, moving.rss_mb, processes  the tree's resident memory (sum of VmRSS) and PSS
//                                          at the end of each phase, and its processes;
//   rest.wakes_per_s, moving.wakes_per_s   how often the tree's threads went to sleep and
//                                          woke (context switches), the pad thread's left out;
//   rest.polls_per_s                       the program's pad reads a second at rest;
//   wander60.*, wander250.*, stream250.*   cpu_percent, wakes_per_s and polls_per_s with the
//                                          pad at rest but never quiet: both sticks wandering
//                                          by two units at 60 and 250 reports a second, and
//                                          the node reporting 250 times a second with nothing
//                                          changed;
//   server.moving_cpu_percent              the X server's CPU while the pad moves;
//   polls.*                                the program's pad polls while the pad moves;
//   key.*, cursor.*                        pad change to what the X server shows: a key going
//                                          down or up, the cursor moving;
//   rest_key.*                             the same for a key, from a pad at rest long enough
//                                          for the program to sleep.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "xvfb_server.h"

namespace quillom {
namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SleepNs(int64_t ns) {
    const int64_t until = NowNs() + ns;
    timespec ts{time_t(until / 1'000'000'000), long(until % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

struct ProcessInfo {
    pid_t parent = 0;
    int64_t cpu_ns = 0;
};

std::map<pid_t, ProcessInfo> AllProcesses() {
    std::map<pid_t, ProcessInfo> all;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (auto* dir = opendir("/proc")) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat("/proc/" + name + "/stat");
            std::string text;
            std::getline(stat, text);
            const size_t close = text.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream fields(text.substr(close + 2));
            std::vector<std::string> f;
            for (std::string w; fields >> w;) {
                f.push_back(w);
            }
            // After the name: state(0) ppid(1) ... utime(11) stime(12).
            if (f.size() < 13 || f[0] == "Z") {
                continue;
            }
            ProcessInfo info;
            info.parent = pid_t(std::stol(f[1]));
            info.cpu_ns = (std::stoll(f[11]) + std::stoll(f[12])) * 1'000'000'000 / ticks;
            all[pid_t(std::stol(name))] = info;
        }
        closedir(dir);
    }
    return all;
}

std::set<pid_t> Tree(pid_t root, const std::map<pid_t, ProcessInfo>& all) {
    std::set<pid_t> tree;
    if (all.count(root) == 0) {
        return tree;
    }
    tree.insert(root);
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : all) {
            if (tree.count(info.parent) != 0 && tree.insert(pid).second) {
                grew = true;
            }
        }
    }
    return tree;
}

// A process's CPU time to the nanosecond from its CPU clock, its ended threads included;
// /proc's figure, in clock ticks (10 ms), where the clock cannot be read. At a few hundred
// reports a second a phase's difference is tens of milliseconds, which ticks would round to
// a tenth of a percent.
int64_t CpuNs(pid_t pid, const ProcessInfo& info) {
    clockid_t clock{};
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
        return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    return info.cpu_ns;
}

int64_t TreeCpuNs(pid_t root) {
    const auto all = AllProcesses();
    int64_t sum = 0;
    for (pid_t pid : Tree(root, all)) {
        sum += CpuNs(pid, all.at(pid));
    }
    return sum;
}

// Context switches of every thread of the tree so far: each is one sleep and wake.
int64_t TreeSwitches(pid_t root) {
    int64_t sum = 0;
    for (pid_t pid : Tree(root, AllProcesses())) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr) {
            continue;
        }
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream in(tasks + "/" + e->d_name + "/status");
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                    sum += std::atoll(line.c_str() + line.find(':') + 1);
                }
            }
        }
        closedir(dir);
    }
    return sum;
}

int64_t ProcessCpuNs(pid_t pid) {
    const auto all = AllProcesses();
    const auto it = all.find(pid);
    return it == all.end() ? 0 : CpuNs(pid, it->second);
}

// A field of /proc/PID/status or smaps_rollup in kB.
int64_t KbField(const std::string& path, const std::string& field) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::atoll(line.c_str() + field.size());
        }
    }
    return 0;
}

struct Memory {
    double rss_mb = 0;
    double pss_mb = 0;
    size_t processes = 0;
};

Memory TreeMemory(pid_t root) {
    Memory m;
    for (pid_t pid : Tree(root, AllProcesses())) {
        const std::string dir = "/proc/" + std::to_string(pid);
        m.rss_mb += double(KbField(dir + "/status", "VmRSS:")) / 1024;
        m.pss_mb += double(KbField(dir + "/smaps_rollup", "Pss:")) / 1024;
        ++m.processes;
    }
    return m;
}

// The game: a window with the game's title over most of the screen, holding the keyboard
// focus and named the active window, so keys and clicks land in it, not in the mapper.
Window MakeGameWindow(Display* d) {
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window w =
        XCreateWindow(d, root, 0, 0, 1400, kScreenHeight, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    const char title[] = "暗黑破壞神III";
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(sizeof title - 1));
    XMapRaised(d, w);
    XChangeProperty(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&w), 1);
    XSync(d, False);
    return w;
}

// What the observing connection sees: the cursor and the keyboard.
struct Seen {
    int x = 0;
    int y = 0;
    std::string keys;
};

Seen Look(Display* d) {
    Seen s;
    Window root = None;
    Window child = None;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &s.x, &s.y, &wx, &wy, &mask);
    char keys[32] = {};
    XQueryKeymap(d, keys);
    s.keys.assign(keys, sizeof keys);
    return s;
}

// Every key going down or up on the server, as XInput 2 raw events to the observer: the probes
// of keys sleep on its connection until one comes, rather than asking the server again and
// again.
class RawKeys {
public:
    explicit RawKeys(Display* d) : display_(d) {
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 0;
        if (!XQueryExtension(d, "XInputExtension", &opcode_, &event, &error) ||
            XIQueryVersion(d, &major, &minor) != Success) {
            opcode_ = -1;
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(d, DefaultRootWindow(d), &mask, 1);
        XSync(d, False);
    }

    // Forgets the events so far.
    void Drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // The moment the next raw key event arrived, or nothing by `deadline_ns`.
    std::optional<int64_t> Next(int64_t deadline_ns) {
        for (;;) {
            while (XPending(display_) > 0) {
                const int64_t at = NowNs();
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == GenericEvent && e.xcookie.extension == opcode_ &&
                    (e.xcookie.evtype == XI_RawKeyPress || e.xcookie.evtype == XI_RawKeyRelease)) {
                    return at;
                }
            }
            const int64_t left_ms = (deadline_ns - NowNs()) / 1'000'000;
            if (left_ms <= 0 || opcode_ < 0) {
                return std::nullopt;
            }
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, int(left_ms));
        }
    }

private:
    Display* display_;
    int opcode_ = -1;
};

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return NAN;
    }
    return sorted[std::min(sorted.size() - 1, size_t(std::ceil(p * double(sorted.size())) - 1))];
}

// The pipes to the pad inside the program.
class PadLink {
public:
    bool Open(const std::string& in, const std::string& out) {
        to_pad_ = open(in.c_str(), O_RDWR | O_CLOEXEC);
        from_pad_ = open(out.c_str(), O_RDWR | O_CLOEXEC);
        return to_pad_ >= 0 && from_pad_ >= 0;
    }
    void Send(const std::string& line) {
        const std::string text = line + "\n";
        (void)!write(to_pad_, text.data(), text.size());
    }
    // The next answer, or nothing after `timeout_ms`.
    std::optional<std::string> Receive(int timeout_ms) {
        const int64_t end = NowNs() + int64_t(timeout_ms) * 1'000'000;
        for (;;) {
            if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
                std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return line;
            }
            const int64_t left = end - NowNs();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd p{from_pad_, POLLIN, 0};
            if (poll(&p, 1, int(left / 1'000'000) + 1) > 0) {
                char buffer[512];
                const ssize_t n = read(from_pad_, buffer, sizeof buffer);
                if (n > 0) {
                    pending_.append(buffer, size_t(n));
                }
            }
        }
    }
    std::optional<std::string> Ask(const std::string& line) {
        Send(line);
        return Receive(5000);
    }
    // The pad thread's context switches so far, to take off the tree's.
    int64_t PadSwitches() {
        const auto answer = Ask("switches");
        return answer && answer->rfind("switches ", 0) == 0 ? std::atoll(answer->c_str() + 9) : 0;
    }
    int64_t PadCpuNs() {
        const auto answer = Ask("cpu");
        return answer && answer->rfind("cpu ", 0) == 0 ? std::atoll(answer->c_str() + 4) : 0;
    }
    // Applies a change and returns when it was applied.
    int64_t Apply(const std::string& line) {
        const auto answer = Ask(line);
        return answer && answer->rfind("applied ", 0) == 0 ? std::atoll(answer->c_str() + 8)
                                                           : NowNs();
    }

private:
    int to_pad_ = -1;
    int from_pad_ = -1;
    std::string pending_;
};

struct Options {
    std::string label = "program";
    std::string preload;
    std::string user = "nobody";
    double seconds = 20;
    double settle = 5;
    int probes = 40;
    bool moving_only = false; // only the moving phase, for a quick look at what it costs
    std::vector<std::string> command;
};

// Starts the command as `user` (when this process is root) on the current display, with the
// pad preloaded and its pipes named. Its own process group, so that nothing it starts
// outlives the benchmark.
pid_t Launch(const Options& o, const std::string& dir) {
    const passwd* pw = geteuid() == 0 ? getpwnam(o.user.c_str()) : nullptr;
    const std::string home = dir + "/home";
    // A temporary folder of its own as well: with no runtime folder, Quillom keeps its
    // one-program lock under it, and a shared /tmp would make a program that the same user runs
    // elsewhere on the machine (another benchmark, a test) the first start, and this one end.
    const std::string temp = dir + "/tmp";
    for (const std::string& folder : {home, temp}) {
        mkdir(folder.c_str(), 0700);
        if (pw != nullptr) {
            (void)!chown(folder.c_str(), pw->pw_uid, pw->pw_gid);
        }
    }
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    setpgid(0, 0);
    setenv("LD_PRELOAD", o.preload.c_str(), 1);
    setenv("QUILLOM_TEST_PAD_IN", (dir + "/to-pad").c_str(), 1);
    setenv("QUILLOM_TEST_PAD_OUT", (dir + "/from-pad").c_str(), 1);
    // The pad's device node, which a program can sleep on.
    setenv("QUILLOM_TEST_PAD_NODE", (dir + "/pad-node").c_str(), 1);
    // A pad SDL maps as a game controller, as the peer's profile expects.
    setenv("QUILLOM_TEST_PAD_KIND", "controller", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("QT_QPA_PLATFORM");
    if (pw != nullptr) {
        setenv("USER", pw->pw_name, 1);
        if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) {
            std::perror("dropping to the ordinary user");
            _exit(126);
        }
    }
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (std::getenv("QUILLOM_BENCH_VERBOSE") == nullptr) {
        dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : o.command) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

struct Phase {
    double cpu_percent = NAN;
    double server_cpu_percent = NAN;
    double wakes_per_s = NAN;
    // The program's pad polls a second (polls within 1 ms of each other count as one).
    double polls_per_s = NAN;
    // The pad's answer to "polls" for the phase.
    std::optional<std::string> polls;
    Memory memory;
};

// The tree's CPU and wakes over `seconds`, with the pad thread's own taken off.
Phase Measure(pid_t program, pid_t server, PadLink& pad, double seconds) {
    Phase r;
    pad.Send("mark");
    const int64_t pad_switches0 = pad.PadSwitches();
    const int64_t pad0 = pad.PadCpuNs();
    const int64_t tree0 = TreeCpuNs(program);
    const int64_t server0 = ProcessCpuNs(server);
    const int64_t switches0 = TreeSwitches(program);
    const int64_t wall0 = NowNs();
    SleepNs(int64_t(seconds * 1e9));
    const int64_t wall1 = NowNs();
    const int64_t switches1 = TreeSwitches(program);
    const int64_t server1 = ProcessCpuNs(server);
    const int64_t tree1 = TreeCpuNs(program);
    const int64_t pad1 = pad.PadCpuNs();
    const int64_t pad_switches1 = pad.PadSwitches();
    const double wall = double(wall1 - wall0);
    r.cpu_percent = 100.0 * double((tree1 - tree0) - (pad1 - pad0)) / wall;
    r.server_cpu_percent = 100.0 * double(server1 - server0) / wall;
    r.wakes_per_s = double((switches1 - switches0) - (pad_switches1 - pad_switches0)) * 1e9 / wall;
    r.polls = pad.Ask("polls");
    size_t polls = 0;
    if (r.polls && std::sscanf(r.polls->c_str(), "polls %zu", &polls) == 1) {
        r.polls_per_s = double(polls) * 1e9 / wall;
    }
    r.memory = TreeMemory(program);
    return r;
}

int Run(const Options& o) {
    test::XvfbServer server;
    std::string error;
    if (!server.Start(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                      error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Display* observer = XOpenDisplay(nullptr);
    if (observer == nullptr) {
        std::fprintf(stderr, "cannot open the X server\n");
        return 1;
    }
    const Window game = MakeGameWindow(observer);
    RawKeys raw_keys(observer);

    // In memory where the machine has it: the stand-in node is a pipe, and a pipe on a disk's
    // file system has its times written to the journal on every report, which no pad's device
    // node (a character device in devtmpfs) costs its readers.
    struct stat shm {};
    const bool in_memory = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode);
    std::string dir_template =
        std::string(in_memory ? "/dev/shm" : "/tmp") + "/quillom-bench-XXXXXX";
    const char* made = mkdtemp(dir_template.data());
    if (made == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = made;
    chmod(dir.c_str(), 0755);
    for (const char* name : {"/to-pad", "/from-pad", "/pad-node"}) {
        const std::string path = dir + name;
        mkfifo(path.c_str(), 0600);
        chmod(path.c_str(), 0666); // the ordinary user opens them too
    }
    PadLink pad;
    if (!pad.Open(dir + "/to-pad", dir + "/from-pad")) {
        std::fprintf(stderr, "cannot open the pad's pipes\n");
        return 1;
    }
    const pid_t program = Launch(o, dir);
    if (program <= 0) {
        // Signalling it below would signal every process instead.
        std::fprintf(stderr, "cannot start the program\n");
        return 1;
    }
    auto finish = [&](int status) {
        kill(program, SIGTERM);
        for (int i = 0; i < 100 && waitpid(program, nullptr, WNOHANG) == 0; ++i) {
            SleepNs(100'000'000);
        }
        kill(-program, SIGKILL);
        waitpid(program, nullptr, 0);
        std::system(("rm -rf '" + dir + "'").c_str());
        XCloseDisplay(observer);
        return status;
    };
    const auto ready = pad.Receive(60000);
    if (!ready || *ready != "ready") {
        std::fprintf(stderr, "%s: the pad never came up (does the program use SDL?)\n",
                     o.label.c_str());
        return finish(1);
    }
    SleepNs(int64_t(o.settle * 1e9));
    // The program's window may have taken the focus; the game takes it back, as it would.
    XSetInputFocus(observer, game, RevertToPointerRoot, CurrentTime);
    XRaiseWindow(observer, game);
    XSync(observer, False);
    SleepNs(200'000'000);

    const char* l = o.label.c_str();
    pad.Send("rest");
    const Phase rest = o.moving_only ? Phase{} : Measure(program, server.Pid(), pad, o.seconds);
    // The pads that never quite rest: a stick that wanders by two units at 60 and at 250
    // reports a second, and a node that reports 250 times a second with nothing changed.
    struct Restless {
        const char* name;
        const char* request;
        Phase phase;
    };
    Restless restless[] = {{"wander60", "wander 60 2", {}},
                           {"wander250", "wander 250 2", {}},
                           {"stream250", "stream 250", {}}};
    for (Restless& r : restless) {
        if (o.moving_only) {
            break;
        }
        pad.Send(r.request);
        SleepNs(1'000'000'000); // what the change to it costs is not the phase's
        r.phase = Measure(program, server.Pid(), pad, o.seconds);
    }
    pad.Send("moving");
    const Phase moving = Measure(program, server.Pid(), pad, o.seconds);
    // The same with the program's window in view: the game goes below it, keeping the focus
    // and staying the active window, so output still flows.
    XLowerWindow(observer, game);
    XSync(observer, False);
    SleepNs(500'000'000);
    const Phase moving_in_view = Measure(program, server.Pid(), pad, o.seconds);
    XRaiseWindow(observer, game);
    XSync(observer, False);
    pad.Send("rest");
    const auto& polls = moving.polls;
    SleepNs(300'000'000);

    // Each probe waits a random 15-35 ms, so that changes land at every phase of the
    // program's poll, makes one change and polls the server every 100 us until it shows. The
    // presses from rest wait 150-250 ms first, long enough for a program that sleeps at rest
    // to have gone to sleep.
    std::vector<double> key_ms;
    std::vector<double> cursor_ms;
    std::vector<double> rest_key_ms;
    int missed = 0;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> pause(15'000'000, 35'000'000);
    std::uniform_int_distribution<int64_t> rest_pause(150'000'000, 250'000'000);
    auto probe = [&](const std::string& change, bool cursor, std::vector<double>& out,
                     bool from_rest = false) {
        SleepNs(from_rest ? rest_pause(rng) : pause(rng));
        if (!cursor) {
            // A key: the server's raw key event wakes the observer the moment it is sent.
            raw_keys.Drain();
            const int64_t t0 = pad.Apply(change);
            if (const std::optional<int64_t> t1 = raw_keys.Next(t0 + 300'000'000)) {
                out.push_back(double(*t1 - t0) / 1e6);
            } else {
                ++missed;
            }
            return;
        }
        const Seen before = Look(observer);
        const int64_t t0 = pad.Apply(change);
        for (;;) {
            const Seen now = Look(observer);
            const int64_t t1 = NowNs();
            const bool changed =
                cursor ? (now.x != before.x || now.y != before.y) : now.keys != before.keys;
            if (changed) {
                out.push_back(double(t1 - t0) / 1e6);
                return;
            }
            if (t1 - t0 > 300'000'000) {
                ++missed;
                return;
            }
            SleepNs(100'000);
        }
    };
    for (int i = 0; i < o.probes; ++i) {
        probe("button 0 1", false, key_ms);
        probe("button 0 0", false, key_ms);
        probe(i % 2 == 0 ? "axis 0 30000" : "axis 0 -30000", true, cursor_ms);
        pad.Apply("axis 0 0");
        SleepNs(150'000'000);
    }
    for (int i = 0; i < o.probes; ++i) {
        probe("button 0 1", false, rest_key_ms, true);
        probe("button 0 0", false, rest_key_ms, true);
    }
    std::sort(key_ms.begin(), key_ms.end());
    std::sort(cursor_ms.begin(), cursor_ms.end());
    if (std::getenv("QUILLOM_BENCH_PROBES") != nullptr) {
        // Each press and release from rest in order, for a look at what is slow.
        for (double ms : rest_key_ms) {
            std::fprintf(stderr, "%.3f ", ms);
        }
        std::fprintf(stderr, "\n");
    }
    std::sort(rest_key_ms.begin(), rest_key_ms.end());

    const Memory end_memory = TreeMemory(program);
    std::printf("%s.rest.cpu_percent=%.3f\n", l, rest.cpu_percent);
    std::printf("%s.moving.cpu_percent=%.3f\n", l, moving.cpu_percent);
    std::printf("%s.rest.wakes_per_s=%.1f\n", l, rest.wakes_per_s);
    std::printf("%s.rest.polls_per_s=%.1f\n", l, rest.polls_per_s);
    for (const Restless& r : restless) {
        std::printf("%s.%s.cpu_percent=%.3f\n", l, r.name, r.phase.cpu_percent);
        std::printf("%s.%s.wakes_per_s=%.1f\n", l, r.name, r.phase.wakes_per_s);
        std::printf("%s.%s.polls_per_s=%.1f\n", l, r.name, r.phase.polls_per_s);
    }
    std::printf("%s.moving.wakes_per_s=%.1f\n", l, moving.wakes_per_s);
    std::printf("%s.moving_in_view.cpu_percent=%.3f\n", l, moving_in_view.cpu_percent);
    std::printf("%s.moving_in_view.wakes_per_s=%.1f\n", l, moving_in_view.wakes_per_s);
    std::printf("%s.rest.rss_mb=%.1f\n", l, rest.memory.rss_mb);
    std::printf("%s.rest.pss_mb=%.1f\n", l, rest.memory.pss_mb);
    std::printf("%s.moving.rss_mb=%.1f\n", l, moving.memory.rss_mb);
    std::printf("%s.moving.pss_mb=%.1f\n", l, moving.memory.pss_mb);
    std::printf("%s.processes=%zu\n", l, rest.memory.processes);
    std::printf("%s.end.processes=%zu\n", l, end_memory.processes);
    std::printf("%s.server.moving_cpu_percent=%.3f\n", l, moving.server_cpu_percent);
    if (polls && polls->rfind("polls ", 0) == 0) {
        size_t count = 0;
        double median = NAN;
        double p99 = NAN;
        double max = NAN;
        std::sscanf(polls->c_str(), "polls %zu %lf %lf %lf", &count, &median, &p99, &max);
        std::printf("%s.polls.count=%zu\n", l, count);
        std::printf("%s.polls.period_median_ms=%.3f\n", l, median);
        std::printf("%s.polls.period_p99_ms=%.3f\n", l, p99);
        std::printf("%s.polls.period_max_ms=%.3f\n", l, max);
    }
    std::printf("%s.key.probes=%zu\n", l, key_ms.size());
    std::printf("%s.key.median_ms=%.3f\n", l, Percentile(key_ms, 0.5));
    std::printf("%s.key.max_ms=%.3f\n", l, key_ms.empty() ? NAN : key_ms.back());
    std::printf("%s.rest_key.probes=%zu\n", l, rest_key_ms.size());
    std::printf("%s.rest_key.median_ms=%.3f\n", l, Percentile(rest_key_ms, 0.5));
    std::printf("%s.rest_key.p90_ms=%.3f\n", l, Percentile(rest_key_ms, 0.9));
    std::printf("%s.rest_key.max_ms=%.3f\n", l, rest_key_ms.empty() ? NAN : rest_key_ms.back());
    std::printf("%s.cursor.probes=%zu\n", l, cursor_ms.size());
    std::printf("%s.cursor.median_ms=%.3f\n", l, Percentile(cursor_ms, 0.5));
    std::printf("%s.cursor.max_ms=%.3f\n", l, cursor_ms.empty() ? NAN : cursor_ms.back());
    std::printf("%s.probes_missed=%d\n", l, missed);
    std::fflush(stdout);
    return finish(0);
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    quillom::Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            const size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? argv[i] + n : nullptr;
        };
        if (arg == "--") {
            ++i;
            break;
        }
        if (const char* v = value("--label=")) {
            o.label = v;
        } else if (const char* v = value("--preload=")) {
            o.preload = v;
        } else if (const char* v = value("--user=")) {
            o.user = v;
        } else if (const char* v = value("--seconds=")) {
            o.seconds = std::atof(v);
        } else if (const char* v = value("--settle=")) {
            o.settle = std::atof(v);
        } else if (const char* v = value("--probes=")) {
            o.probes = std::atoi(v);
        } else if (arg == "--moving-only") {
            o.moving_only = true;
            o.probes = 0;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    for (; i < argc; ++i) {
        o.command.emplace_back(argv[i]);
    }
    if (o.command.empty() || o.preload.empty()) {
        std::fprintf(stderr,
                     "usage: program_bench --label=NAME --preload=LIB [--seconds=N] "
                     "[--settle=N] [--user=NAME] [--probes=N] [--moving-only] -- COMMAND...\n");
        return 2;
    }
    return quillom::Run(o);
}
