// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under a program asleep on a pad's node that reports again and again: a program
// that does nothing but wait on the node and take each report, run by program_bench as it runs
// the mappers (the benchmark pad preloaded, its node a pipe it writes on each report), so that
// the wander and stream phases read against what any design of such a reader costs here.
//
//   pad_node_floor MODE
//
//   read    the main thread blocked in read() on the node, nothing else
//   sdl     as read, and each report read from SDL as the host reads a pad (the pad library's
//           update, then the controller's state)
//   qt      a Qt GUI application on the X server, the node watched by a socket notifier whose
//           handler does what sdl does: the wake through the window thread's event loop
//   thread  the same Qt application idle, and a thread of its own doing what sdl does: a reader
//           off the window thread
//   tick    the floor under a moving pad for a mapper that ticks every 5 ms: on each tick of a
//           timer, the node emptied, the pad read as sdl reads it, and the X cursor placed where
//           the stick points (one warp, sent at once); nothing else, no event loop
//   qttick  the same ticks from a precise 5 ms timer of a Qt GUI application's event loop
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

// Last: Xlib's macros would rename what Qt's headers declare.
#include <X11/Xlib.h>

namespace {

SDL_GameController* g_pad = nullptr;
volatile int g_sink = 0;

bool StartPad() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return false;
    }
    for (Uint32 type = SDL_JOYAXISMOTION; type <= SDL_CONTROLLERSENSORUPDATE; ++type) {
        if (type != SDL_JOYDEVICEADDED && type != SDL_JOYDEVICEREMOVED) {
            SDL_EventState(type, SDL_IGNORE);
        }
    }
    SDL_JoystickUpdate();
    g_pad = SDL_NumJoysticks() > 0 ? SDL_GameControllerOpen(0) : nullptr;
    return g_pad != nullptr;
}

// One read of the pad, as the host's: the library's update, its device events, every axis
// and button.
void ReadPad() {
    SDL_JoystickUpdate();
    SDL_Event events[8];
    while (SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED) > 0) {
    }
    int sum = 0;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        sum += SDL_GameControllerGetAxis(g_pad, SDL_GameControllerAxis(a));
    }
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        sum += SDL_GameControllerGetButton(g_pad, SDL_GameControllerButton(b));
    }
    g_sink = sum;
}

// Empties the non-blocking node; false at its end.
bool Drain(int fd) {
    char buffer[256];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            continue;
        }
        return n < 0 && errno == EAGAIN;
    }
}

// Blocks in poll() on the node, then takes the report; `read_pad` reads the pad each time.
void BlockedReader(int fd, bool read_pad) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR) {
            return;
        }
        if (!Drain(fd)) {
            return;
        }
        if (read_pad) {
            ReadPad();
        }
    }
}

// One tick of a mapper whose stick places the cursor: the node emptied, the pad read, the
// cursor placed about the screen's middle as the move stick points, and sent.
void Tick(int fd, Display* display) {
    Drain(fd);
    ReadPad();
    const int x = 960 + SDL_GameControllerGetAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTX) / 128;
    const int y = 540 + SDL_GameControllerGetAxis(g_pad, SDL_CONTROLLER_AXIS_LEFTY) / 128;
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const char* node = std::getenv("QUILLOM_TEST_PAD_NODE");
    if (node == nullptr || !StartPad()) {
        std::fprintf(stderr, "pad_node_floor: no benchmark pad with a node\n");
        return 1;
    }
    const int fd = open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror(node);
        return 1;
    }
    if (std::strcmp(mode, "read") == 0) {
        // Blocking reads: the least a waiter can do.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        char buffer[256];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        return 0;
    }
    if (std::strcmp(mode, "sdl") == 0) {
        BlockedReader(fd, true);
        return 0;
    }
    if (std::strcmp(mode, "qt") == 0 || std::strcmp(mode, "thread") == 0) {
        QGuiApplication app(argc, argv);
        if (std::strcmp(mode, "thread") == 0) {
            std::thread([fd] { BlockedReader(fd, true); }).detach();
            return app.exec();
        }
        QSocketNotifier notifier(fd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [fd] {
            Drain(fd);
            ReadPad();
        });
        return app.exec();
    }
    if (std::strcmp(mode, "tick") == 0 || std::strcmp(mode, "qttick") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            std::fprintf(stderr, "pad_node_floor: no X display\n");
            return 1;
        }
        if (std::strcmp(mode, "qttick") == 0) {
            QGuiApplication app(argc, argv);
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, [fd, display] { Tick(fd, display); });
            timer.start(5);
            return app.exec();
        }
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        const itimerspec every{{0, 5'000'000}, {0, 5'000'000}};
        timerfd_settime(timer, 0, &every, nullptr);
        for (uint64_t expiries = 0; read(timer, &expiries, sizeof expiries) > 0;) {
            Tick(fd, display);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: pad_node_floor read|sdl|qt|thread|tick|qttick\n");
    return 2;
}
