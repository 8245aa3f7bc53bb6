// A pad held down inside the built program, for the tests that need it to hold a key: preloaded
// into the program (LD_PRELOAD), it attaches an SDL virtual pad as soon as the program starts
// SDL's pad subsystem, so the program finds it like a pad plugged in before its start, with the
// buttons of QUILLOM_TEST_PAD_BUTTONS (a decimal mask, bit k-1 for button k in the driver's
// order) held down from the start.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <dlfcn.h>

namespace {

std::atomic<bool> g_attached{false};

void AttachOnce() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || g_attached.exchange(true)) {
        return;
    }
    const char* mask_text = std::getenv("QUILLOM_TEST_PAD_BUTTONS");
    const unsigned long mask = mask_text != nullptr ? std::strtoul(mask_text, nullptr, 10) : 0;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 32, 1);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad == nullptr) {
        std::fprintf(stderr, "test pad: %s\n", SDL_GetError());
        return;
    }
    for (int b = 0; b < 32; ++b) {
        SDL_JoystickSetVirtualButton(pad, b, (mask >> b & 1) != 0 ? SDL_PRESSED : SDL_RELEASED);
    }
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    // Left open: the pad stays attached, its buttons held, for the program's life.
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

} // extern "C"
