// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's pads behind the winmm-style ids 0..3, read into the winmm record either in the standard
// layout of the help picture (pads SDL's game-controller database knows) or in the order the
// driver lists their controls. Needs no window system: the Linux and the Windows host read their
// pads through it, and so does the pad list of the command line, so that a pad gives the same
// record on both platforms.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <SDL.h>

#include "host/host.h"
#include "host/pad_listing.h"

namespace quillom {

class SdlPads {
public:
    // raw_layout: every pad keeps its driver's order, even one SDL knows.
    explicit SdlPads(bool raw_layout) : raw_layout_(raw_layout) {}
    ~SdlPads() { Stop(); }
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

    // Starts SDL's joystick and game-controller subsystems and numbers the pads attached now.
    // False when SDL cannot start them; every id then answers "unplugged".
    bool Start();
    void Stop();

    // Reads what the drivers have; looks at the device list again only when a pad arrived or
    // left since the last call.
    void Update();

    // Fills every field of `info` but dwSize and dwFlags from the pad at `id`; false, leaving
    // `info` alone, when no pad answers there.
    bool Read(uint32_t id, JoyInfoEx& info);

    // joyGetPos and joyGetPosEx as a host answers them: what the drivers have, then the pad at
    // `id`, or kJoyErrUnplugged with `info` left alone.
    uint32_t GetPos(uint32_t id, JoyInfo& info);
    uint32_t GetPosEx(uint32_t id, JoyInfoEx& info);

    PadListing Describe(uint32_t id);

    // The pad at `id` now, as SDL numbers it while it stays attached; -1 when none is there.
    SDL_JoystickID Instance(uint32_t id) const;
    // The device node SDL reads the pad at `id` from (an evdev or hidraw node); empty when
    // there is none (SDL's virtual pads) or no pad is there.
    std::string NodePath(uint32_t id) const;

private:
    struct Slot {
        SDL_JoystickID instance = -1;
        SDL_Joystick* joystick = nullptr;
        // Set for a pad read in the standard layout; it owns `joystick` then.
        SDL_GameController* controller = nullptr;
    };

    void AssignIds();
    Slot* At(uint32_t id);
    static void Close(Slot& slot);

    bool raw_layout_;
    bool started_ = false;
    std::array<Slot, kListedPadIds> slots_{};
};

// The pads a host started now would find at ids 0..3, and in which layout it would read each.
// Starts SDL's pad subsystems for the while.
PadList ListSdlPads(bool raw_layout);

} // namespace quillom
