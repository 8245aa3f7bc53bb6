// The live program as a player runs it: the real main window on its own X server, the Linux
// host, the five timers running by themselves, and an SDL virtual pad in this process (the
// host's SDL sees it like any pad). A fake game window holds the keyboard focus, as the game
// would, so the keys that are sent land there and not in the tool's key boxes.
//
// Three phases, each printed as `name=value` lines for bench/run:
//   rest    the pad untouched for the pattern's length;
//   moving  a fixed pattern: both sticks circling, buttons pressed and released in turn, the
//           D-pad turning;
//   latency a series of single pad changes at random moments, each timed from the change to
//           what a second X connection sees on the server (a key going down or up, the cursor
//           moving).
// The CPU figure is the process's (getrusage) less this program's own driver thread, as a
// percentage of one core; the tick period comes from timestamps taken at the start of every
// main tick through the window's tick observer.
#include <QApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "engine/mapper_state.h"
#include "host/linux/linux_host.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/window_system.h"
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

void SleepUntil(int64_t deadline_ns) {
    timespec ts{time_t(deadline_ns / 1'000'000'000), long(deadline_ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

// Voluntary context switches: how often the threads went to sleep and were woken again.
int64_t Sleeps(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_nvcsw;
}

int64_t CpuNs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (int64_t(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1'000'000'000 +
           (int64_t(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1000;
}

// The X server's own CPU time, from /proc (not part of the program's figure; shown beside it).
int64_t ProcessCpuNs(pid_t pid) {
    if (pid <= 0) {
        return 0;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(line[i]);
        }
    }
    // Fields 14 and 15 of the file (utime, stime); the list starts at field 3.
    if (fields.size() < 13) {
        return 0;
    }
    const int64_t ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
    return ticks * 1'000'000'000 / sysconf(_SC_CLK_TCK);
}

class CountingMessageBoxes final : public MessageBoxes {
public:
    void ShowOk(const QString& text) override {
        ++shown;
        std::fprintf(stderr, "message box: %s\n", text.toUtf8().constData());
    }
    bool AskYesNo(const QString&) override {
        ++shown;
        return true;
    }
    std::atomic<int> shown{0};
};

// Timestamps of the tick starts, written by the window thread, read by the driver between
// phases.
class TickClock {
public:
    explicit TickClock(size_t capacity) : stamps_(capacity) {}
    void Stamp() {
        const size_t n = count_.load(std::memory_order_relaxed);
        if (n < stamps_.size()) {
            stamps_[n] = NowNs();
            count_.store(n + 1, std::memory_order_release);
        }
    }
    size_t Count() const { return count_.load(std::memory_order_acquire); }
    // Periods between the ticks numbered [from, to), in milliseconds, sorted.
    std::vector<double> Periods(size_t from, size_t to) const {
        std::vector<double> out;
        for (size_t i = from + 1; i < to; ++i) {
            out.push_back(double(stamps_[i] - stamps_[i - 1]) / 1e6);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::vector<int64_t> stamps_;
    std::atomic<size_t> count_{0};
};

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return NAN;
    }
    const size_t i = std::min(sorted.size() - 1, size_t(std::ceil(p * double(sorted.size())) - 1));
    return sorted[i];
}

// The game: a window with the game's title over most of the screen, holding the keyboard
// focus and named the active window, so keys and clicks land in it. The tool's window sits to
// its right, clear of the cursor's circles around the screen centre.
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

// What the second connection sees: the cursor and whether one key is down.
struct Seen {
    int x = 0;
    int y = 0;
    bool key_down = false;
    bool operator==(const Seen&) const = default;
};

Seen Look(Display* d, KeyCode key) {
    Seen s;
    Window root = None;
    Window child = None;
    int wx = 0;
    int wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &s.x, &s.y, &wx, &wy, &mask);
    char keys[32] = {};
    XQueryKeymap(d, keys);
    s.key_down = (keys[key / 8] >> (key % 8)) & 1;
    return s;
}

struct PhaseResult {
    double cpu_percent = 0;
    double server_cpu_percent = 0;
    double wakeups_per_tick = NAN;
    size_t ticks = 0;
    double period_median_ms = NAN;
    double period_p99_ms = NAN;
    double period_max_ms = NAN;
};

struct LatencyResult {
    std::vector<double> key_ms;
    std::vector<double> cursor_ms;
    int missed = 0;
};

class Driver {
public:
    Driver(SDL_Joystick* pad, TickClock& clock, pid_t server, double seconds, std::string only)
        : pad_(pad), clock_(clock), server_(server), seconds_(seconds), only_(std::move(only)) {}

    void Run(QApplication& app, MainForm& form, Display* observer, KeyCode key_1) {
        SetRest();
        // Start-up settles and the first game detection (after 2 s) turns output on.
        SleepUntil(NowNs() + 2'600'000'000);
        if (only_.empty() || only_ == "rest") {
            rest = Measure([this](int64_t end) { SleepUntil(end); });
        }
        if (only_.empty() || only_ == "moving") {
            moving = Measure([this](int64_t end) { Pattern(end); });
        }
        SetRest();
        SleepUntil(NowNs() + 200'000'000);
        if (only_.empty() || only_ == "latency") {
            Latency(observer, key_1);
        }
        SetRest();
        SleepUntil(NowNs() + 100'000'000);
        QMetaObject::invokeMethod(
            &form,
            [&app, &form] {
                form.EndProgram();
                app.quit();
            },
            Qt::QueuedConnection);
    }

    PhaseResult rest;
    PhaseResult moving;
    LatencyResult latency;

private:
    template <typename Body> PhaseResult Measure(Body body) { return Measure(clock_, body); }

public:
    // CPU and tick periods over one phase of `seconds_`, with `body` driving the pad until the
    // end time it is given.
    template <typename Body> PhaseResult Measure(const TickClock& clock, Body body) {
        PhaseResult r;
        const size_t tick0 = clock.Count();
        const int64_t wall0 = NowNs();
        const int64_t cpu0 = CpuNs(RUSAGE_SELF);
        const int64_t own0 = CpuNs(RUSAGE_THREAD);
        const int64_t sleeps0 = Sleeps(RUSAGE_SELF) - Sleeps(RUSAGE_THREAD);
        const int64_t server0 = ProcessCpuNs(server_);
        body(wall0 + int64_t(seconds_ * 1e9));
        const int64_t server1 = ProcessCpuNs(server_);
        const int64_t sleeps1 = Sleeps(RUSAGE_SELF) - Sleeps(RUSAGE_THREAD);
        const int64_t own1 = CpuNs(RUSAGE_THREAD);
        const int64_t cpu1 = CpuNs(RUSAGE_SELF);
        const int64_t wall1 = NowNs();
        const size_t tick1 = clock.Count();
        const double wall = double(wall1 - wall0);
        r.cpu_percent = 100.0 * double((cpu1 - cpu0) - (own1 - own0)) / wall;
        r.server_cpu_percent = 100.0 * double(server1 - server0) / wall;
        r.ticks = tick1 - tick0;
        if (r.ticks > 0) {
            r.wakeups_per_tick = double(sleeps1 - sleeps0) / double(r.ticks);
        }
        const std::vector<double> periods = clock.Periods(tick0, tick1);
        r.period_median_ms = Percentile(periods, 0.5);
        r.period_p99_ms = Percentile(periods, 0.99);
        r.period_max_ms = periods.empty() ? NAN : periods.back();
        return r;
    }

private:
    void SetRest() {
        for (int axis = 0; axis < 6; ++axis) {
            SDL_JoystickSetVirtualAxis(pad_, axis, 0);
        }
        for (int b = 0; b < 32; ++b) {
            SDL_JoystickSetVirtualButton(pad_, b, SDL_RELEASED);
        }
        SDL_JoystickSetVirtualHat(pad_, 0, SDL_HAT_CENTERED);
    }

    // The fixed pattern, updated every 4 ms (so every tick sees a new reading): the left stick
    // once round a second at three quarters out, the right stick fully out the other way at
    // 0.7 turns a second; buttons 1-4, 7, 8 and 10-12 each held for 150 ms then let go for
    // 100 ms, in turn (not 9, whose chords would switch modes, nor the click buttons 5 and 6,
    // whose clicks would land in the game window like the rest); the D-pad through its eight
    // directions and the centre, 125 ms each.
    void Pattern(int64_t end) {
        static constexpr int kButtons[] = {0, 1, 2, 3, 6, 7, 9, 10, 11};
        static constexpr Uint8 kHats[] = {SDL_HAT_UP,        SDL_HAT_RIGHTUP, SDL_HAT_RIGHT,
                                          SDL_HAT_RIGHTDOWN, SDL_HAT_DOWN,    SDL_HAT_LEFTDOWN,
                                          SDL_HAT_LEFT,      SDL_HAT_LEFTUP,  SDL_HAT_CENTERED};
        const int64_t start = NowNs();
        int pressed = -1;
        for (int64_t now = start; now < end; now = NowNs()) {
            const double t = double(now - start) / 1e9;
            const double a = 2 * M_PI * t;
            SDL_JoystickSetVirtualAxis(pad_, 0, Sint16(24000 * std::cos(a)));
            SDL_JoystickSetVirtualAxis(pad_, 1, Sint16(24000 * std::sin(a)));
            SDL_JoystickSetVirtualAxis(pad_, 3, Sint16(32000 * std::cos(-0.7 * a)));
            SDL_JoystickSetVirtualAxis(pad_, 2, Sint16(32000 * std::sin(-0.7 * a)));
            const auto slot = int64_t(t * 1000) / 250;
            const bool down = int64_t(t * 1000) % 250 < 150;
            const int button = down ? kButtons[slot % std::size(kButtons)] : -1;
            if (button != pressed) {
                if (pressed >= 0) {
                    SDL_JoystickSetVirtualButton(pad_, pressed, SDL_RELEASED);
                }
                if (button >= 0) {
                    SDL_JoystickSetVirtualButton(pad_, button, SDL_PRESSED);
                }
                pressed = button;
            }
            SDL_JoystickSetVirtualHat(pad_, 0, kHats[(int64_t(t * 1000) / 125) % std::size(kHats)]);
            SleepUntil(std::min(end, now + 4'000'000));
        }
        SetRest();
    }

    // Each probe waits a random 15-35 ms, so changes land at every phase of the tick, makes one
    // change and polls the server every 100 µs until it shows. Button 1 sends the key 1 down
    // on its press and up on its release; the move stick pushed right or left places the
    // cursor on the walk circle right or left of the centre.
    void Latency(Display* d, KeyCode key_1) {
        constexpr int kProbesPerKind = 40;
        constexpr int64_t kGiveUpNs = 200'000'000;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int64_t> pause(15'000'000, 35'000'000);
        auto probe = [&](auto change, std::vector<double>& out) {
            SleepUntil(NowNs() + pause(rng));
            const Seen before = Look(d, key_1);
            change();
            const int64_t t0 = NowNs();
            for (;;) {
                const Seen now = Look(d, key_1);
                const int64_t t1 = NowNs();
                if (!(now == before)) {
                    out.push_back(double(t1 - t0) / 1e6);
                    return;
                }
                if (t1 - t0 > kGiveUpNs) {
                    ++latency.missed;
                    return;
                }
                SleepUntil(t1 + 100'000);
            }
        };
        for (int i = 0; i < kProbesPerKind; ++i) {
            probe([this] { SDL_JoystickSetVirtualButton(pad_, 0, SDL_PRESSED); }, latency.key_ms);
            probe([this] { SDL_JoystickSetVirtualButton(pad_, 0, SDL_RELEASED); }, latency.key_ms);
            const Sint16 x = i % 2 == 0 ? 30000 : -30000;
            probe([this, x] { SDL_JoystickSetVirtualAxis(pad_, 0, x); }, latency.cursor_ms);
        }
        std::sort(latency.key_ms.begin(), latency.key_ms.end());
        std::sort(latency.cursor_ms.begin(), latency.cursor_ms.end());
    }

    SDL_Joystick* pad_;
    TickClock& clock_;
    pid_t server_;
    double seconds_;
    std::string only_;
};

void Print(const char* phase, const PhaseResult& r) {
    std::printf("%s.cpu_percent=%.3f\n", phase, r.cpu_percent);
    std::printf("%s.server_cpu_percent=%.3f\n", phase, r.server_cpu_percent);
    std::printf("%s.ticks=%zu\n", phase, r.ticks);
    std::printf("%s.wakeups_per_tick=%.2f\n", phase, r.wakeups_per_tick);
    std::printf("%s.period_median_ms=%.3f\n", phase, r.period_median_ms);
    std::printf("%s.period_p99_ms=%.3f\n", phase, r.period_p99_ms);
    std::printf("%s.period_max_ms=%.3f\n", phase, r.period_max_ms);
}

void Print(const char* kind, const std::vector<double>& sorted) {
    std::printf("latency.%s_probes=%zu\n", kind, sorted.size());
    std::printf("latency.%s_median_ms=%.3f\n", kind, Percentile(sorted, 0.5));
    std::printf("latency.%s_max_ms=%.3f\n", kind, sorted.empty() ? NAN : sorted.back());
}

int Run(int argc, char** argv) {
    // --seconds=N: the length of the rest and moving phases; --only=rest|moving|latency: one
    // phase alone (for a profiler).
    double seconds = 10;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 10);
        } else if (arg.rfind("--only=", 0) == 0) {
            only = arg.substr(7);
        }
    }
    XInitThreads();
    XvfbServer server;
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
    const KeyCode key_1 = XKeysymToKeycode(observer, XK_1);

    // The pad exists before the host looks for pads, as one plugged in before the start.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // A pad SDL does not know, read in its driver's order: the pattern moves its raw axes,
    // buttons and hat.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 32, 1);
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    std::unique_ptr<Host> host = OpenLinuxHost(error);
    if (pad == nullptr || host == nullptr) {
        std::fprintf(stderr, "no pad or host: %s %s\n", SDL_GetError(), error.c_str());
        return 1;
    }

    qputenv("QT_QPA_PLATFORM", "xcb");
    TuneWindowSystem();
    QApplication app(argc, argv);

    // The floor: the same process with an empty 5 ms precise timer and no window, which is
    // what waking 200 times a second costs on this machine before the tool does anything.
    TickClock floor_clock(size_t(seconds * 400) + 1000);
    PhaseResult floor;
    {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&floor_clock] { floor_clock.Stamp(); });
        timer.start();
        Driver measurer(pad, floor_clock, server.Pid(), seconds, "");
        std::thread thread([&] {
            SleepUntil(NowNs() + 500'000'000);
            floor = measurer.Measure(floor_clock, [](int64_t end) { SleepUntil(end); });
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
        thread.join();
    }
    QTemporaryDir dir;
    MapperState state;
    CountingMessageBoxes boxes;
    TickClock clock(size_t(seconds * 2 * 400) + 40000);
    MainForm::Setup setup{state,
                          *host,
                          std::filesystem::path(dir.path().toStdString()) / "TheSets.txt",
                          nullptr,
                          &boxes,
                          true,
                          [&clock] { clock.Stamp(); }};
    // As the program sets it up.
    setup.stick_frame_ms = MainForm::kDisplayFrameMs;
    MainForm form(setup);
    form.move(1410, 60);
    form.show();
    // Qt may hand the focus to its new window; the game takes it back, as it would in play.
    QApplication::processEvents();
    XSetInputFocus(observer, game, RevertToPointerRoot, CurrentTime);
    XSync(observer, False);

    Driver driver(pad, clock, server.Pid(), seconds, only);
    std::thread thread([&] { driver.Run(app, form, observer, key_1); });
    app.exec();
    thread.join();

    std::printf("seconds=%.1f\n", seconds);
    std::printf("pad_selected=%d\n", state.PadId == 0 ? 1 : 0);
    std::printf("simulation_on=%d\n", state.SimulationOn ? 1 : 0);
    std::printf("message_boxes=%d\n", boxes.shown.load());
    Print("floor", floor);
    Print("rest", driver.rest);
    Print("moving", driver.moving);
    Print("key", driver.latency.key_ms);
    Print("cursor", driver.latency.cursor_ms);
    std::printf("latency.missed=%d\n", driver.latency.missed);
    host.reset();
    SDL_JoystickClose(pad);
    XCloseDisplay(observer);
    return 0;
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    return quillom::Run(argc, argv);
}
