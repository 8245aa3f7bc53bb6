// SPDX-License-Identifier: GPL-3.0-or-later
// A pad inside a whole program, for the tests and the benchmark that run the program as a
// player does: preloaded into it (LD_PRELOAD), it attaches an SDL virtual pad as soon as the
// program starts SDL's joystick subsystem, so the program finds it like any pad plugged in
// before its start. It is built without the sanitizers, whose runtime it must not bring in
// ahead of the program's.
//
//   QUILLOM_TEST_PAD_KIND=controller   a pad SDL maps as a game controller (else one it does
//                                      not know, read in the driver's order)
//   QUILLOM_TEST_PAD_BUTTONS=MASK      buttons held from the start (decimal, bit k-1 for
//                                      button k in the driver's order)
//   QUILLOM_TEST_PAD_NODE=FIFO         the pad's device node, as SDL tells the program: a pipe
//                                      that stands in for an evdev node, written on each change
//                                      of the pad (without it the pad has no node)
//   QUILLOM_TEST_PAD_IN, _OUT          a pair of pipes on which a thread of the pad's own takes
//                                      requests and answers them, to move the pad:
//
// Requests, one a line, and their answers:
//   rest                 everything at rest, the pattern stopped
//   moving               the pattern: both sticks circling once every 2 s, button 1 pressed
//                        and released every 0.5 s, the D-pad turning every 0.25 s
//   wander HZ UNITS      at rest, but HZ times a second both sticks take new places within
//                        UNITS of their centre, each a report: a stick that wanders at rest
//   stream HZ            at rest, but the node reports HZ times a second with nothing changed,
//                        as a pad read through hidraw sends its whole state again and again
//   button B 0|1         button B (from 0) released or pressed  -> "applied NS"
//   axis A V             axis A (from 0) at V (-32768..32767)   -> "applied NS"
//   idle MS              -> "idle" once the program has not polled the pad for MS
//                        milliseconds (it sleeps), or "busy" when it still polls 30 s later
//   mark                 forget the program's pad polls and the node's reports so far
//   count                -> "count REPORTS POLLS": the node's reports and the program's pad
//                        polls (each one) since `mark`
//   reports N            -> "count REPORTS POLLS" as `count`, once the node has reported N times
//                        since `mark` (the reports of `wander` or `stream` go on meanwhile)
//   polls                -> "polls COUNT MEDIAN_MS P99_MS MAX_MS": the periods between the
//                        program's pad polls since `mark` (a poll within 1 ms of the one
//                        before it counts with that one)
//   cpu                  -> "cpu NS": this thread's CPU time, to take off the program's
//   switches             -> "switches N": this thread's context switches so far, likewise
// Before anything else it answers "ready" once the pad is attached. NS are CLOCK_MONOTONIC
// nanoseconds.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The stand-in for the pad's device node: held open for writing (so that a reader never sees
// its end while the pad is there), and written once for each change, as a node gets a report.
int g_node = -1;
SDL_Joystick* g_pad = nullptr;

std::atomic<uint64_t> g_reports{0};

void Report() {
    g_reports.fetch_add(1, std::memory_order_relaxed);
    if (g_node >= 0) {
        const char byte = 1;
        (void)!write(g_node, &byte, 1); // a full pipe is readable already
    }
}

// The program's pad polls, stamped as they happen (on the program's own threads).
constexpr size_t kMaxPolls = 1 << 20;
int64_t g_polls[kMaxPolls];
std::atomic<size_t> g_poll_count{0};
std::atomic<bool> g_attached{false};

class PadDriver {
public:
    explicit PadDriver(SDL_Joystick* pad) : pad_(pad) {}

    // The pipes the test talks through and the buttons held at rest, read from the environment
    // on the thread that attaches the pad: the driver's own thread must not call getenv, as the
    // program may set a variable (setenv may move the environment) on its thread meanwhile.
    struct Setup {
        std::optional<std::string> in_path;
        std::optional<std::string> out_path;
        unsigned long held = 0;
    };
    static Setup FromEnvironment() {
        Setup setup;
        if (const char* in = std::getenv("QUILLOM_TEST_PAD_IN")) {
            setup.in_path = in;
        }
        if (const char* out = std::getenv("QUILLOM_TEST_PAD_OUT")) {
            setup.out_path = out;
        }
        setup.held = Held();
        return setup;
    }

    void Run(const Setup& setup) {
        if (!setup.in_path || !setup.out_path) {
            return;
        }
        // Read and write ends both held open: neither side's closing makes the other block.
        in_ = open(setup.in_path->c_str(), O_RDWR | O_CLOEXEC);
        out_ = open(setup.out_path->c_str(), O_RDWR | O_CLOEXEC);
        if (in_ < 0 || out_ < 0) {
            return;
        }
        Rest(setup.held);
        Answer("ready");
        std::string pending;
        for (;;) {
            pollfd p{in_, POLLIN, 0};
            if (poll(&p, 1, Timeout()) > 0) {
                char buffer[512];
                const ssize_t n = read(in_, buffer, sizeof buffer);
                if (n <= 0) {
                    return;
                }
                pending.append(buffer, size_t(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    Take(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
            if (moving_) {
                Pattern();
            } else if (period_ns_ > 0 && NowNs() >= next_report_ns_) {
                next_report_ns_ += period_ns_;
                if (wander_units_ > 0) {
                    Wander();
                }
                Report();
                if (awaited_reports_ > 0 && ReportsSinceMark() >= awaited_reports_) {
                    awaited_reports_ = 0;
                    AnswerCount();
                }
            }
        }
    }

private:
    void Answer(const std::string& line) {
        const std::string text = line + "\n";
        (void)!write(out_, text.data(), text.size());
    }

    uint64_t ReportsSinceMark() const {
        return g_reports.load(std::memory_order_relaxed) - mark_reports_;
    }
    void AnswerCount() {
        const size_t polls = g_poll_count.load(std::memory_order_acquire) - mark_;
        Answer("count " + std::to_string(ReportsSinceMark()) + " " + std::to_string(polls));
    }

    // Milliseconds to wait for a request: until the next step of the pattern or report.
    int Timeout() const {
        if (moving_) {
            return 4;
        }
        if (period_ns_ <= 0) {
            return -1;
        }
        const int64_t left = next_report_ns_ - NowNs();
        return left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
    }

    // Reports at `hz` a second from now on; every `units` > 0 a wander of the sticks.
    void Repeat(int hz, int units) {
        Rest(0);
        period_ns_ = hz > 0 ? 1'000'000'000 / hz : 0;
        wander_units_ = units;
        next_report_ns_ = NowNs() + period_ns_;
    }

    void Wander() {
        for (int axis = 0; axis < 4; ++axis) {
            const int span = 2 * wander_units_ + 1;
            SDL_JoystickSetVirtualAxis(pad_, axis,
                                       Sint16(int(rng_() % unsigned(span)) - wander_units_));
        }
    }

    void Take(const std::string& line) {
        int a = 0;
        int b = 0;
        if (line == "rest") {
            Rest(0);
        } else if (std::sscanf(line.c_str(), "wander %d %d", &a, &b) == 2) {
            Repeat(a, std::max(b, 1));
        } else if (std::sscanf(line.c_str(), "stream %d", &a) == 1) {
            Repeat(a, 0);
        } else if (line == "moving") {
            moving_ = true;
            pattern_start_ = NowNs();
            pressed_ = false;
        } else if (std::sscanf(line.c_str(), "button %d %d", &a, &b) == 2) {
            SDL_JoystickSetVirtualButton(pad_, a, b != 0 ? SDL_PRESSED : SDL_RELEASED);
            // The change's moment is taken before the node tells the program of it.
            const int64_t at = NowNs();
            Report();
            Answer("applied " + std::to_string(at));
        } else if (std::sscanf(line.c_str(), "axis %d %d", &a, &b) == 2) {
            SDL_JoystickSetVirtualAxis(pad_, a, Sint16(std::clamp(b, -32768, 32767)));
            const int64_t at = NowNs();
            Report();
            Answer("applied " + std::to_string(at));
        } else if (std::sscanf(line.c_str(), "idle %d", &a) == 1) {
            Answer(Idle(int64_t(a) * 1'000'000) ? "idle" : "busy");
        } else if (line == "mark") {
            mark_ = g_poll_count.load(std::memory_order_acquire);
            mark_reports_ = g_reports.load(std::memory_order_relaxed);
        } else if (line == "count") {
            AnswerCount();
        } else if (std::sscanf(line.c_str(), "reports %d", &a) == 1 && a > 0) {
            awaited_reports_ = uint64_t(a); // answered by the loop once the node got that far
        } else if (line == "polls") {
            Answer(Polls());
        } else if (line == "cpu") {
            Answer("cpu " + std::to_string(ThreadCpuNs()));
        } else if (line == "switches") {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            Answer("switches " + std::to_string(usage.ru_nvcsw + usage.ru_nivcsw));
        }
    }

public:
    // Everything at rest but the buttons of `held` (bit b for button b + 1).
    void Rest(unsigned long held) {
        moving_ = false;
        period_ns_ = 0;
        for (int axis = 0; axis < 6; ++axis) {
            SDL_JoystickSetVirtualAxis(pad_, axis, 0);
        }
        for (int b = 0; b < 32; ++b) {
            SDL_JoystickSetVirtualButton(pad_, b,
                                         (held >> b & 1) != 0 ? SDL_PRESSED : SDL_RELEASED);
        }
        SDL_JoystickSetVirtualHat(pad_, 0, SDL_HAT_CENTERED);
        Report();
    }

    static unsigned long Held() {
        const char* text = std::getenv("QUILLOM_TEST_PAD_BUTTONS");
        return text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
    }

private:
    void Pattern() {
        static constexpr Uint8 kHats[] = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT,
                                          SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};
        const double t = double(NowNs() - pattern_start_) / 1e9;
        const double a = M_PI * t; // once round every 2 s
        SDL_JoystickSetVirtualAxis(pad_, 0, Sint16(24000 * std::cos(a)));
        SDL_JoystickSetVirtualAxis(pad_, 1, Sint16(24000 * std::sin(a)));
        SDL_JoystickSetVirtualAxis(pad_, 2, Sint16(30000 * std::cos(-a)));
        SDL_JoystickSetVirtualAxis(pad_, 3, Sint16(30000 * std::sin(-a)));
        const bool press = int64_t(t * 4) % 2 == 0; // 0.25 s down, 0.25 s up
        if (press != pressed_) {
            SDL_JoystickSetVirtualButton(pad_, 0, press ? SDL_PRESSED : SDL_RELEASED);
            pressed_ = press;
        }
        SDL_JoystickSetVirtualHat(pad_, 0, kHats[int64_t(t * 4) % std::size(kHats)]);
        Report();
    }

    // Waits until the program's last pad poll is `quiet_ns` old; false after 30 s of polls.
    static bool Idle(int64_t quiet_ns) {
        const int64_t limit = NowNs() + 30'000'000'000;
        for (;;) {
            const size_t n = std::min(g_poll_count.load(std::memory_order_acquire), kMaxPolls);
            const int64_t last = n > 0 ? g_polls[n - 1] : 0;
            const int64_t now = NowNs();
            if (now - last >= quiet_ns) {
                return true;
            }
            if (now > limit) {
                return false;
            }
            const timespec step{0, 5'000'000};
            nanosleep(&step, nullptr);
        }
    }

    std::string Polls() const {
        const size_t end = std::min(g_poll_count.load(std::memory_order_acquire), kMaxPolls);
        std::vector<double> periods;
        int64_t last = -1;
        for (size_t i = mark_; i < end; ++i) {
            if (last >= 0 && g_polls[i] - last < 1'000'000) {
                continue;
            }
            if (last >= 0) {
                periods.push_back(double(g_polls[i] - last) / 1e6);
            }
            last = g_polls[i];
        }
        std::sort(periods.begin(), periods.end());
        if (periods.empty()) {
            return "polls 0 nan nan nan";
        }
        auto at = [&](double p) {
            return periods[std::min(periods.size() - 1,
                                    size_t(std::ceil(p * double(periods.size())) - 1))];
        };
        char text[128];
        std::snprintf(text, sizeof text, "polls %zu %.3f %.3f %.3f", periods.size(), at(0.5),
                      at(0.99), periods.back());
        return text;
    }

    SDL_Joystick* pad_;
    int in_ = -1;
    int out_ = -1;
    bool moving_ = false;
    bool pressed_ = false;
    // Reports repeated at rest: their period (0: none), the next one's moment, and how far the
    // sticks wander (0: not at all).
    int64_t period_ns_ = 0;
    int64_t next_report_ns_ = 0;
    int wander_units_ = 0;
    // A `reports N` waiting for its answer (0: none).
    uint64_t awaited_reports_ = 0;
    std::minstd_rand rng_{27};
    int64_t pattern_start_ = 0;
    size_t mark_ = 0;
    uint64_t mark_reports_ = 0;
};

void AttachOnce() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || g_attached.exchange(true)) {
        return;
    }
    const char* kind = std::getenv("QUILLOM_TEST_PAD_KIND");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = kind != nullptr && std::strcmp(kind, "controller") == 0
                    ? SDL_JOYSTICK_TYPE_GAMECONTROLLER
                    : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 6;
    desc.nbuttons = 32;
    desc.nhats = 1;
    desc.name = "Quillom test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad == nullptr) {
        std::fprintf(stderr, "test pad: %s\n", SDL_GetError());
        return;
    }
    if (const char* node = std::getenv("QUILLOM_TEST_PAD_NODE"); node != nullptr) {
        g_node = open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    g_pad = pad;
    // Left open: the pad stays attached for the program's life.
    const PadDriver::Setup setup = PadDriver::FromEnvironment();
    PadDriver(pad).Rest(setup.held);
    std::thread([pad, setup] { PadDriver(pad).Run(setup); }).detach();
}

template <typename F> F* Next(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_Init(Uint32 flags) {
    static auto* real = Next<int(Uint32)>("SDL_Init");
    const int result = real(flags);
    AttachOnce();
    return result;
}

int SDL_InitSubSystem(Uint32 flags) {
    static auto* real = Next<int(Uint32)>("SDL_InitSubSystem");
    const int result = real(flags);
    AttachOnce();
    return result;
}

// The test pad's node is the stand-in pipe; every other pad's is SDL's.
const char* SDL_JoystickPath(SDL_Joystick* joystick) {
    static auto* real = Next<const char*(SDL_Joystick*)>("SDL_JoystickPath");
    if (joystick != nullptr && joystick == g_pad && g_node >= 0) {
        return std::getenv("QUILLOM_TEST_PAD_NODE");
    }
    return real(joystick);
}

void SDL_JoystickUpdate(void) {
    static auto* real = Next<void()>("SDL_JoystickUpdate");
    const size_t n = g_poll_count.load(std::memory_order_relaxed);
    if (n < kMaxPolls) {
        g_polls[n] = NowNs();
        g_poll_count.store(n + 1, std::memory_order_release);
    }
    real();
}

} // extern "C"
