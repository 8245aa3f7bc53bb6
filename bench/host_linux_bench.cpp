// What the Linux host costs the main tick: one pad read (200 times a second) and one key press
// and release through XTest. Runs against its own Xvfb with an SDL virtual pad.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>

#include "host/linux/linux_host.h"
#include "xvfb_server.h"

namespace quillom {
namespace {

struct Machine {
    Machine() {
        std::string error;
        if (!server.Start("1280x1024x24", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 1);
        pad = SDL_JoystickOpen(index);
        host = OpenLinuxHost(error);
        if (host == nullptr || pad == nullptr) {
            std::fprintf(stderr, "no host or pad: %s %s\n", error.c_str(), SDL_GetError());
            std::exit(1);
        }
        SDL_JoystickSetVirtualAxis(pad, 0, 12000);
        SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
    }
    XvfbServer server;
    SDL_Joystick* pad = nullptr;
    std::unique_ptr<Host> host;
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

void BM_JoyGetPosEx(benchmark::State& state) {
    Host& host = *TheMachine().host;
    JoyInfoEx info;
    info.dwSize = kSampleSize;
    info.dwFlags = kJoyReturnAll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.joyGetPosEx(0, info));
        benchmark::DoNotOptimize(info);
    }
    if (info.dwXpos != 44768 || info.dwButtons != 0x8) {
        state.SkipWithError("the pad read gave the wrong record");
    }
}
BENCHMARK(BM_JoyGetPosEx);

void BM_KeyDownUp(benchmark::State& state) {
    Host& host = *TheMachine().host;
    for (auto _ : state) {
        host.keybd_event(87, 0, 0, 0);
        host.keybd_event(87, 0, kKeyEventKeyUp, 0);
    }
    // Waits for the server to catch up, so that nothing is left pending after the benchmark.
    Point p;
    host.GetCursorPos(p);
}
BENCHMARK(BM_KeyDownUp);

} // namespace
} // namespace quillom
