// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under any pad mapper that polls its pad every 5 ms: a process that does nothing but
// wake on a 5 ms timer, measured like the programs (CPU in percent of one core, wakes a
// second), so that a program's figure at rest can be read against what its wakes alone cost on
// this machine.
//
//   wake_floor [--seconds=N] [--period-us=N] [--label=NAME]
//
// Prints `NAME.rest.cpu_percent=VALUE`, `NAME.rest.wakes_per_s=VALUE` and the periods between
// its wakes (`NAME.polls.period_median_ms`, `_p99_ms`, `_max_ms`), the machine's own spread of a
// timer's wakes. Then the floor under a mapper that sleeps at rest: how long a process asleep
// for 150-250 ms takes to wake when another, on the other processor, writes to its pipe
// (`NAME.rest_wake.median_ms`, `_p90_ms`, `_max_ms`), as a pad's report wakes a sleeping
// program.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

int64_t Ns(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t NowNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return Ns(t);
}

int64_t Switches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

void PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double At(std::vector<double>& sorted, double p) {
    return sorted[std::min(sorted.size() - 1, size_t(std::ceil(p * double(sorted.size())) - 1))];
}

// A child asleep on a pipe, woken by this process on the other processor after a rest; each
// wake's latency in milliseconds.
std::vector<double> RestWakes(int count) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        return {};
    }
    const bool two = sysconf(_SC_NPROCESSORS_ONLN) > 1;
    const pid_t child = fork();
    if (child == 0) {
        close(to_child[1]);
        close(from_child[0]);
        if (two) {
            PinTo(1);
        }
        for (int64_t sent = 0; read(to_child[0], &sent, sizeof sent) == sizeof sent;) {
            const int64_t woke = NowNs(CLOCK_MONOTONIC);
            (void)!write(from_child[1], &woke, sizeof woke);
        }
        _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    if (two) {
        PinTo(0);
    }
    std::mt19937 rng(11);
    std::uniform_int_distribution<long> rest(150'000'000, 250'000'000);
    std::vector<double> wakes;
    for (int i = 0; i < count; ++i) {
        const timespec pause{0, rest(rng)};
        nanosleep(&pause, nullptr);
        const int64_t sent = NowNs(CLOCK_MONOTONIC);
        int64_t woke = 0;
        if (write(to_child[1], &sent, sizeof sent) != sizeof sent ||
            read(from_child[0], &woke, sizeof woke) != sizeof woke) {
            break;
        }
        wakes.push_back(double(woke - sent) / 1e6);
    }
    close(to_child[1]);
    close(from_child[0]);
    waitpid(child, nullptr, 0);
    return wakes;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    long period_us = 5000;
    std::string label = "floor";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::atof(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--period-us=", 12) == 0) {
            period_us = std::atol(argv[i] + 12);
        } else if (std::strncmp(argv[i], "--label=", 8) == 0) {
            label = argv[i] + 8;
        } else {
            std::fprintf(stderr,
                         "usage: wake_floor [--seconds=N] [--period-us=N] [--label=NAME]\n");
            return 2;
        }
    }
    if (seconds <= 0 || period_us <= 0) {
        std::fprintf(stderr, "wake_floor: the time and the period must be positive\n");
        return 2;
    }
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0) {
        std::perror("timerfd_create");
        return 1;
    }
    const timespec period{time_t(period_us / 1'000'000), long(period_us % 1'000'000) * 1000};
    const itimerspec schedule{period, period};
    timerfd_settime(timer, 0, &schedule, nullptr);

    auto wait = [&] {
        uint64_t expirations = 0;
        (void)!read(timer, &expirations, sizeof expirations);
    };
    // A second to settle, then the measured span.
    for (int64_t end = NowNs(CLOCK_MONOTONIC) + 1'000'000'000; NowNs(CLOCK_MONOTONIC) < end;) {
        wait();
    }
    const int64_t cpu0 = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    const int64_t switches0 = Switches();
    const int64_t wall0 = NowNs(CLOCK_MONOTONIC);
    std::vector<double> periods_ms;
    periods_ms.reserve(size_t(seconds * 1e6 / double(period_us)) + 16);
    for (int64_t last = wall0, end = wall0 + int64_t(seconds * 1e9); last < end;) {
        wait();
        const int64_t now = NowNs(CLOCK_MONOTONIC);
        periods_ms.push_back(double(now - last) / 1e6);
        last = now;
    }
    const double wall = double(NowNs(CLOCK_MONOTONIC) - wall0);
    const double cpu = double(NowNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
    std::printf("%s.rest.cpu_percent=%.3f\n", label.c_str(), 100.0 * cpu / wall);
    std::printf("%s.rest.wakes_per_s=%.1f\n", label.c_str(),
                double(Switches() - switches0) * 1e9 / wall);
    periods_ms.erase(periods_ms.begin()); // the first runs from the start, not from a wake
    if (periods_ms.empty()) {
        periods_ms.push_back(NAN);
    }
    std::sort(periods_ms.begin(), periods_ms.end());
    auto at = [&](double p) {
        return periods_ms[std::min(periods_ms.size() - 1,
                                   size_t(std::ceil(p * double(periods_ms.size())) - 1))];
    };
    std::printf("%s.polls.period_median_ms=%.3f\n", label.c_str(), at(0.5));
    std::printf("%s.polls.period_p99_ms=%.3f\n", label.c_str(), at(0.99));
    std::printf("%s.polls.period_max_ms=%.3f\n", label.c_str(), periods_ms.back());

    std::vector<double> wakes = RestWakes(40);
    if (!wakes.empty()) {
        std::sort(wakes.begin(), wakes.end());
        std::printf("%s.rest_wake.median_ms=%.3f\n", label.c_str(), At(wakes, 0.5));
        std::printf("%s.rest_wake.p90_ms=%.3f\n", label.c_str(), At(wakes, 0.9));
        std::printf("%s.rest_wake.max_ms=%.3f\n", label.c_str(), wakes.back());
    }
    return 0;
}
