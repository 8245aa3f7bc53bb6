// SPDX-License-Identifier: GPL-3.0-or-later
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
        // Id 0: an Xbox 360 pad as the xpad driver gives it, which SDL's database knows, read in
        // the standard layout. Id 1: a pad SDL does not know, read in its driver's order.
        SDL_VirtualJoystickDesc xbox{};
        xbox.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        xbox.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        xbox.naxes = 6;
        xbox.nbuttons = 11;
        xbox.nhats = 1;
        xbox.vendor_id = 0x045e;
        xbox.product_id = 0x028e;
        xbox.name = "Xbox 360 Controller";
        standard_pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&xbox));
        raw_pad = SDL_JoystickOpen(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 32, 1));
        host = OpenLinuxHost(error);
        if (host == nullptr || standard_pad == nullptr || raw_pad == nullptr) {
            std::fprintf(stderr, "no host or pad: %s %s\n", error.c_str(), SDL_GetError());
            std::exit(1);
        }
        for (SDL_Joystick* pad : {standard_pad, raw_pad}) {
            SDL_JoystickSetVirtualAxis(pad, 0, 12000);
            SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED); // Y on the Xbox pad: button 1
        }
    }
    test::XvfbServer server;
    SDL_Joystick* standard_pad = nullptr;
    SDL_Joystick* raw_pad = nullptr;
    std::unique_ptr<Host> host;
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// Argument: the pad's id, 0 (standard layout) or 1 (the driver's order).
void BM_JoyGetPosEx(benchmark::State& state) {
    Host& host = *TheMachine().host;
    const uint32_t id = uint32_t(state.range(0));
    JoyInfoEx info;
    info.dwSize = kSampleSize;
    info.dwFlags = kJoyReturnAll;
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.joyGetPosEx(id, info));
        benchmark::DoNotOptimize(info);
    }
    if (info.dwXpos != 44768 || info.dwButtons != (id == 0 ? 0x1u : 0x8u)) {
        state.SkipWithError("the pad read gave the wrong record");
    }
}
BENCHMARK(BM_JoyGetPosEx)->Arg(0)->Arg(1);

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
