// SPDX-License-Identifier: GPL-3.0-or-later
// A pad for the Windows build's tests under Wine: preloaded (LD_PRELOAD) into the processes of
// a Wine prefix, it attaches an SDL virtual pad in the one that hosts winebus.sys, whose SDL bus
// then offers it to Windows like a pad plugged in at boot, so winmm's joyGetPosEx reads it.
//
// winebus dlopens libSDL2 and takes every function with dlsym on that handle, which a plain
// LD_PRELOAD definition of SDL_Init would never reach: so this library wraps dlsym, and hands
// winebus its own SDL_Init, which attaches the pad as soon as SDL has started. It does not link
// SDL (each process of the prefix loads this library, and only winebus's uses SDL), nor
// libstdc++: it takes SDL's functions from winebus's own handle.
//
//   QUILLOM_TEST_PAD_IN, _OUT   a pair of pipes on which a thread of the pad's own takes
//                               requests and answers them; without them the library does
//                               nothing
//
// The pad is one SDL does not know as a game controller, so that winebus hands it on axis for
// axis and button for button. QUILLOM_TEST_PAD_KIND chooses which:
//   joystick (the default)   7 axes, 32 buttons, 1 hat: a plain joystick, which Windows
//                            programs read whole through DirectInput and winmm
//   xinput                   6 axes, 14 buttons, 1 hat: winebus takes it for an Xbox pad and
//                            gives it the XInput face that most pads on Windows have
//
// Requests, one a line, and their answers:
//   rest              every axis at 0 (a trigger released), every button released, the hat
//                     centred                                                  -> "applied NS"
//   axis A V          axis A (from 0) at V (-32768..32767)                     -> "applied NS"
//   button B 0|1      button B (from 0) released or pressed                    -> "applied NS"
//   hat V             the hat at V, SDL's bits: 1 up, 2 right, 4 down, 8 left  -> "applied NS"
//   unplug, plug      the pad taken away, and plugged in again at rest         -> "applied NS"
// Anything else is answered "error LINE". Before anything, once the pad is attached, it
// answers "ready". NS are CLOCK_MONOTONIC nanoseconds, taken once SDL holds the new state;
// winebus reads it on its next SDL event wait, within about 10 ms.
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

// winebus gives SDL's axes the HID usages X, Y, Z, Rx, Ry, Rz, Slider in turn, and winmm reads
// X, Y, Z, Rz (as R), Slider (as U) and Rx (as V): a seventh axis is the only way to U, and Ry
// reaches no field. Seven axes also keep the pad a joystick: winebus hands one of exactly 6
// axes and 14 buttons or more to winexinput.sys, whose XInput face (5 axes, 10 buttons) is
// then all that dinput shows winmm.
//
// Each has a USB vendor and product id (pid.codes' ids for tests) as every real pad has: Wine's
// DirectInput gives a pad without them no ids, and SDL passes over such a pad.
struct Kind {
    const char* name;
    int axes;
    int buttons;
    Uint16 product;
    const char* label;
    // Axes whose rest is the bottom of their range: the triggers, released.
    int trigger_axes[2];
};
constexpr Uint16 kTestVendor = 0x1209;
constexpr Kind kKinds[] = {
    {"joystick", 7, 32, 0x0001, "Quillom test pad", {-1, -1}},
    // XInput reads its axes as left X, left Y, left trigger, right X, right Y, right trigger,
    // and its first buttons as A, B, X, Y, LB, RB, Back, Start.
    {"xinput", 6, 14, 0x0002, "Quillom test XInput pad", {2, 5}},
};
Kind g_kind = kKinds[0];

using DlsymFn = void* (*)(void*, const char*);
using InitFn = int (*)(Uint32);

// The real dlsym: glibc 2.34 moved it into libc under a new version, older ones have only the
// first. Taken lazily, as dlsym may be called before this library's constructors run.
std::atomic<DlsymFn> g_real_dlsym{nullptr};

DlsymFn RealDlsym() {
    DlsymFn real = g_real_dlsym.load(std::memory_order_acquire);
    if (real == nullptr) {
        void* found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (found == nullptr) {
            found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        }
        real = reinterpret_cast<DlsymFn>(found);
        g_real_dlsym.store(real, std::memory_order_release);
    }
    return real;
}

// SDL as winebus opened it.
struct Sdl {
    void* handle = nullptr;
    InitFn init = nullptr;
    InitFn init_subsystem = nullptr;
    Uint32 (*was_init)(Uint32) = nullptr;
    const char* (*get_error)() = nullptr;
    int (*attach_virtual_ex)(const SDL_VirtualJoystickDesc*) = nullptr;
    SDL_Joystick* (*open)(int) = nullptr;
    void (*close)(SDL_Joystick*) = nullptr;
    int (*detach_virtual)(int) = nullptr;
    int (*num_joysticks)() = nullptr;
    SDL_JoystickID (*device_instance_id)(int) = nullptr;
    SDL_JoystickID (*instance_id)(SDL_Joystick*) = nullptr;
    int (*set_axis)(SDL_Joystick*, int, Sint16) = nullptr;
    int (*set_button)(SDL_Joystick*, int, Uint8) = nullptr;
    int (*set_hat)(SDL_Joystick*, int, Uint8) = nullptr;
};
Sdl g_sdl;
std::atomic<bool> g_attached{false};

template <typename F> bool Take(F& function, const char* name) {
    function = reinterpret_cast<F>(RealDlsym()(g_sdl.handle, name));
    return function != nullptr;
}

int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Pad {
    SDL_Joystick* joystick;
    int in;
    int out;
};

void Answer(const Pad& pad, const char* line) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, "%s\n", line);
    (void)!write(pad.out, text, size_t(std::min(n, int(sizeof text) - 1)));
}

void Rest(const Pad& pad) {
    for (int axis = 0; axis < g_kind.axes; ++axis) {
        const bool trigger = axis == g_kind.trigger_axes[0] || axis == g_kind.trigger_axes[1];
        g_sdl.set_axis(pad.joystick, axis, trigger ? -32768 : 0);
    }
    for (int button = 0; button < g_kind.buttons; ++button) {
        g_sdl.set_button(pad.joystick, button, SDL_RELEASED);
    }
    g_sdl.set_hat(pad.joystick, 0, SDL_HAT_CENTERED);
}

// The pad as it was described, for attaching it again.
SDL_VirtualJoystickDesc g_desc{};

// Plugged in: attached as at the start, at rest. Left open for as long as it stays: winebus
// opens it too.
bool Plug(Pad& pad) {
    if (pad.joystick != nullptr) {
        return false;
    }
    const int index = g_sdl.attach_virtual_ex(&g_desc);
    pad.joystick = index >= 0 ? g_sdl.open(index) : nullptr;
    if (pad.joystick == nullptr) {
        return false;
    }
    Rest(pad);
    return true;
}

bool Unplug(Pad& pad) {
    if (pad.joystick == nullptr) {
        return false;
    }
    const SDL_JoystickID instance = g_sdl.instance_id(pad.joystick);
    g_sdl.close(pad.joystick);
    pad.joystick = nullptr;
    for (int i = 0; i < g_sdl.num_joysticks(); ++i) {
        if (g_sdl.device_instance_id(i) == instance) {
            return g_sdl.detach_virtual(i) == 0;
        }
    }
    return false;
}

void Apply(Pad& pad, const char* line) {
    int a = 0;
    int b = 0;
    bool done = true;
    if (std::strcmp(line, "unplug") == 0) {
        done = Unplug(pad);
    } else if (std::strcmp(line, "plug") == 0) {
        done = Plug(pad);
    } else if (pad.joystick == nullptr) {
        done = false; // nothing to move while unplugged
    } else if (std::strcmp(line, "rest") == 0) {
        Rest(pad);
    } else if (std::sscanf(line, "axis %d %d", &a, &b) == 2 && a >= 0 && a < g_kind.axes) {
        g_sdl.set_axis(pad.joystick, a, Sint16(std::clamp(b, -32768, 32767)));
    } else if (std::sscanf(line, "button %d %d", &a, &b) == 2 && a >= 0 && a < g_kind.buttons) {
        g_sdl.set_button(pad.joystick, a, b != 0 ? SDL_PRESSED : SDL_RELEASED);
    } else if (std::sscanf(line, "hat %d", &a) == 1 && a >= 0 && a <= 15) {
        g_sdl.set_hat(pad.joystick, 0, Uint8(a));
    } else {
        done = false;
    }
    char answer[160];
    if (done) {
        std::snprintf(answer, sizeof answer, "applied %lld", static_cast<long long>(NowNs()));
    } else {
        std::snprintf(answer, sizeof answer, "error %.100s", line);
    }
    Answer(pad, answer);
}

void* Serve(void* arg) {
    Pad& pad = *static_cast<Pad*>(arg);
    Answer(pad, "ready");
    char pending[512];
    size_t used = 0;
    for (;;) {
        const ssize_t n = read(pad.in, pending + used, sizeof pending - 1 - used);
        if (n <= 0) {
            return nullptr;
        }
        used += size_t(n);
        pending[used] = '\0';
        char* start = pending;
        for (char* end; (end = std::strchr(start, '\n')) != nullptr; start = end + 1) {
            *end = '\0';
            Apply(pad, start);
        }
        used -= size_t(start - pending);
        std::memmove(pending, start, used);
        if (used == sizeof pending - 1) {
            used = 0; // a line longer than any request: dropped
        }
    }
}

void AttachOnce() {
    const char* in_path = std::getenv("QUILLOM_TEST_PAD_IN");
    const char* out_path = std::getenv("QUILLOM_TEST_PAD_OUT");
    if (in_path == nullptr || out_path == nullptr || g_sdl.was_init(SDL_INIT_JOYSTICK) == 0 ||
        g_attached.exchange(true)) {
        return;
    }
    if (!Take(g_sdl.get_error, "SDL_GetError") ||
        !Take(g_sdl.attach_virtual_ex, "SDL_JoystickAttachVirtualEx") ||
        !Take(g_sdl.open, "SDL_JoystickOpen") || !Take(g_sdl.close, "SDL_JoystickClose") ||
        !Take(g_sdl.detach_virtual, "SDL_JoystickDetachVirtual") ||
        !Take(g_sdl.num_joysticks, "SDL_NumJoysticks") ||
        !Take(g_sdl.device_instance_id, "SDL_JoystickGetDeviceInstanceID") ||
        !Take(g_sdl.instance_id, "SDL_JoystickInstanceID") ||
        !Take(g_sdl.set_axis, "SDL_JoystickSetVirtualAxis") ||
        !Take(g_sdl.set_button, "SDL_JoystickSetVirtualButton") ||
        !Take(g_sdl.set_hat, "SDL_JoystickSetVirtualHat")) {
        std::fprintf(stderr, "wine test pad: SDL older than 2.24\n");
        return;
    }
    // Read and write ends both held open: neither side's closing makes the other block.
    const int in = open(in_path, O_RDWR | O_CLOEXEC);
    const int out = open(out_path, O_RDWR | O_CLOEXEC);
    if (in < 0 || out < 0) {
        std::fprintf(stderr, "wine test pad: cannot open %s or %s\n", in_path, out_path);
        return;
    }
    if (const char* kind = std::getenv("QUILLOM_TEST_PAD_KIND"); kind != nullptr) {
        bool known = false;
        for (const Kind& k : kKinds) {
            if (std::strcmp(kind, k.name) == 0) {
                g_kind = k;
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "wine test pad: no pad of the kind %s\n", kind);
            return;
        }
    }
    SDL_VirtualJoystickDesc& desc = g_desc;
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = Uint16(g_kind.axes);
    desc.nbuttons = Uint16(g_kind.buttons);
    desc.nhats = 1;
    desc.vendor_id = kTestVendor;
    desc.product_id = g_kind.product;
    desc.name = g_kind.label;
    // Attached before winebus waits for its first event, so the pad's SDL_JOYDEVICEADDED is
    // the first thing it reads. Left open for the process's life: winebus opens it too.
    const int index = g_sdl.attach_virtual_ex(&desc);
    SDL_Joystick* joystick = index >= 0 ? g_sdl.open(index) : nullptr;
    if (joystick == nullptr) {
        std::fprintf(stderr, "wine test pad: %s\n", g_sdl.get_error());
        return;
    }
    static Pad pad;
    pad = Pad{joystick, in, out};
    Rest(pad);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Serve, &pad) == 0) {
        pthread_detach(thread);
    }
}

int Init(Uint32 flags) {
    const int result = g_sdl.init(flags);
    if (result == 0) {
        AttachOnce();
    }
    return result;
}

int InitSubSystem(Uint32 flags) {
    const int result = g_sdl.init_subsystem(flags);
    if (result == 0) {
        AttachOnce();
    }
    return result;
}

// SDL's starts, as asked of `handle`, are answered with the wrappers above; everything else as
// glibc would. Only the first handle that SDL_Init is asked of is taken: winebus's.
void* Wrap(void* handle, const char* name) {
    const bool init = std::strcmp(name, "SDL_Init") == 0;
    if (!init && std::strcmp(name, "SDL_InitSubSystem") != 0) {
        return nullptr;
    }
    if (g_sdl.handle == nullptr) {
        g_sdl.handle = handle;
        if (!Take(g_sdl.init, "SDL_Init") || !Take(g_sdl.init_subsystem, "SDL_InitSubSystem") ||
            !Take(g_sdl.was_init, "SDL_WasInit")) {
            g_sdl = Sdl{}; // not SDL after all
            return nullptr;
        }
    }
    if (handle != g_sdl.handle) {
        return nullptr;
    }
    return init ? reinterpret_cast<void*>(&Init) : reinterpret_cast<void*>(&InitSubSystem);
}

} // namespace

extern "C" {

void* dlsym(void* handle, const char* name) {
    // Lookups in the global scope pass untouched: only a library's own handle is winebus's way.
    if (handle != RTLD_DEFAULT && handle != RTLD_NEXT && name[0] == 'S' &&
        std::getenv("QUILLOM_TEST_PAD_IN") != nullptr) {
        if (void* wrapper = Wrap(handle, name)) {
            return wrapper;
        }
    }
    // A tail call (at -O2), so that glibc, which reads its caller for RTLD_NEXT, sees the real
    // one.
    return RealDlsym()(handle, name);
}

} // extern "C"
