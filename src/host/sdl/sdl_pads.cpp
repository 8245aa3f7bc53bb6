// SPDX-License-Identifier: GPL-3.0-or-later
// SDL's pads as winmm-style ids 0..3: which pad answers at which id, and how its controls fill
// the winmm record, in the standard layout or in the driver's own order.
#include "host/sdl/sdl_pads.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

namespace quillom {

namespace {

constexpr uint32_t kPovCentred = 65535;
// What winmm reports for an axis the pad does not have: its centre.
constexpr uint32_t kAxisAbsent = 32767;
// The value whose appearance on two axes tells the engine that the pad is in digital mode. A
// pad read in the standard layout never reports it.
constexpr uint32_t kDigitalModeAxis = 32511;

// --- the driver's own order -------------------------------------------------------------------

// Axis k as winmm reports it: 0..65535, or the centre for an axis the pad does not have.
uint32_t RawAxis(SDL_Joystick* pad, int axes, int k) {
    return k < axes ? uint32_t(int32_t(SDL_JoystickGetAxis(pad, k)) + 32768) : kAxisAbsent;
}

// Bit b set while button b + 1 is down, for the first `limit` buttons.
uint32_t RawButtons(SDL_Joystick* pad, int limit) {
    uint32_t bits = 0;
    const int count = std::min(SDL_JoystickNumButtons(pad), limit);
    for (int b = 0; b < count; ++b) {
        if (SDL_JoystickGetButton(pad, b) != 0) {
            bits |= 1u << b;
        }
    }
    return bits;
}

// Hundredths of a degree clockwise from up; centred, or a combination no D-pad can make, is
// 65535.
uint32_t PovFromHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}

void ReadRaw(SDL_Joystick* pad, JoyInfoEx& info) {
    const int axes = SDL_JoystickNumAxes(pad);
    uint32_t* const fields[] = {&info.dwXpos, &info.dwYpos, &info.dwZpos,
                                &info.dwRpos, &info.dwUpos, &info.dwVpos};
    for (int k = 0; k < 6; ++k) {
        *fields[k] = RawAxis(pad, axes, k);
    }
    info.dwButtons = RawButtons(pad, 32);
    info.dwPOV =
        SDL_JoystickNumHats(pad) > 0 ? PovFromHat(SDL_JoystickGetHat(pad, 0)) : kPovCentred;
}

// --- the standard layout ----------------------------------------------------------------------

// A stick axis, -32768..32767 in SDL, as value + 32768, so that a stick at rest reads 32768 as
// on the driver's order. The one value the digital-mode test looks for is moved a step
// outward: the stick is then 1/65536 of its travel further from the centre than it is.
uint32_t StickAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    if (SDL_GameControllerHasAxis(pad, axis) == SDL_FALSE) {
        return kAxisAbsent;
    }
    const uint32_t v = uint32_t(int32_t(SDL_GameControllerGetAxis(pad, axis)) + 32768);
    return v == kDigitalModeAxis ? v + 1 : v;
}

// A trigger, 0 (released) .. 32767 in SDL, spread over the upper half of the record's range: a
// released trigger reads 32767, the rest of an axis the record does not carry, and a trigger
// pulled all the way reads 65535. It therefore rests where the engine takes its rest at pad
// selection, and with "扩展轴" ticked (the aim stick's vertical axis on U) a released left
// trigger holds that axis at its centre.
uint32_t TriggerAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    if (SDL_GameControllerHasAxis(pad, axis) == SDL_FALSE) {
        return kAxisAbsent;
    }
    const uint32_t t = uint32_t(std::clamp<int>(SDL_GameControllerGetAxis(pad, axis), 0, 32767));
    return 32767 + (t * 32768 + 16383) / 32767;
}

// A trigger counts as a pressed button once it is pulled beyond half its travel: SDL's 0..32767
// above 16383.
constexpr Sint16 kTriggerPressedAbove = 16383;

enum class Source : uint8_t { Button, LeftTrigger, RightTrigger };

struct StandardButton {
    Source source;
    SDL_GameControllerButton button;
};

// Record buttons 1, 2, 3, ... in the layout of the help picture. The face buttons go by their
// place on the pad (north, east, south, west), whatever their labels.
constexpr StandardButton kStandardButtons[] = {
    {Source::Button, SDL_CONTROLLER_BUTTON_Y},
    {Source::Button, SDL_CONTROLLER_BUTTON_B},
    {Source::Button, SDL_CONTROLLER_BUTTON_A},
    {Source::Button, SDL_CONTROLLER_BUTTON_X},
    {Source::Button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {Source::Button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {Source::LeftTrigger, SDL_CONTROLLER_BUTTON_INVALID},
    {Source::RightTrigger, SDL_CONTROLLER_BUTTON_INVALID},
    {Source::Button, SDL_CONTROLLER_BUTTON_BACK},
    {Source::Button, SDL_CONTROLLER_BUTTON_START},
    {Source::Button, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {Source::Button, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {Source::Button, SDL_CONTROLLER_BUTTON_GUIDE},
    {Source::Button, SDL_CONTROLLER_BUTTON_MISC1},
    {Source::Button, SDL_CONTROLLER_BUTTON_PADDLE1},
    {Source::Button, SDL_CONTROLLER_BUTTON_PADDLE2},
    {Source::Button, SDL_CONTROLLER_BUTTON_PADDLE3},
    {Source::Button, SDL_CONTROLLER_BUTTON_PADDLE4},
    {Source::Button, SDL_CONTROLLER_BUTTON_TOUCHPAD},
};

uint32_t StandardButtons(SDL_GameController* pad) {
    uint32_t bits = 0;
    for (size_t k = 0; k < std::size(kStandardButtons); ++k) {
        const StandardButton& b = kStandardButtons[k];
        bool down = false;
        switch (b.source) {
        case Source::Button:
            down = SDL_GameControllerGetButton(pad, b.button) != 0;
            break;
        case Source::LeftTrigger:
            down = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >
                   kTriggerPressedAbove;
            break;
        case Source::RightTrigger:
            down = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >
                   kTriggerPressedAbove;
            break;
        }
        if (down) {
            bits |= 1u << k;
        }
    }
    return bits;
}

// The D-pad's four buttons as an angle. Opposite directions held together cancel out, as they
// would on a hat.
uint32_t PovFromDpad(SDL_GameController* pad) {
    auto held = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0 ? 1 : 0;
    };
    const int up = held(SDL_CONTROLLER_BUTTON_DPAD_UP) - held(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const int right =
        held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // [up + 1][right + 1]
    constexpr uint32_t kAngles[3][3] = {
        {22500, 18000, 13500},
        {27000, kPovCentred, 9000},
        {31500, 0, 4500},
    };
    return kAngles[up + 1][right + 1];
}

void ReadStandard(SDL_GameController* pad, JoyInfoEx& info) {
    info.dwXpos = StickAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    info.dwYpos = StickAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    // The engine's aim stick, with "扩展轴" unticked, is R across and Z down.
    info.dwZpos = StickAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
    info.dwRpos = StickAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    info.dwUpos = TriggerAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    info.dwVpos = TriggerAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    info.dwButtons = StandardButtons(pad);
    info.dwPOV = PovFromDpad(pad);
}

// One line per pad in the list: control characters in a name become blanks.
std::string PrintableName(const char* name) {
    std::string out = name != nullptr ? name : "";
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

} // namespace

bool SdlPads::Start() {
    if (started_) {
        return true;
    }
    // Pads must keep reporting while another window (the game) has the focus, and SDL must not
    // take over Ctrl+C from the program. Face buttons are numbered by their place on the pad,
    // so a Nintendo-style pad matches the picture too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
#if defined(_WIN32)
    // XInput, DirectInput and HIDAPI read the pads. SDL's raw-input reader stays off: under
    // Wine an XInput pad's values do not follow through it, and the Windows host registers the
    // pads' raw input for itself, to wake on their reports (a process has one raw-input window
    // per kind of device).
    SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, "0");
#endif
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return false;
    }
    started_ = true;
    // Only arrivals and departures are read from the event queue; the state is read directly,
    // so the per-change events, and the controller events SDL derives from them, would only
    // pile up.
    for (Uint32 type :
         {Uint32(SDL_JOYAXISMOTION), Uint32(SDL_JOYBALLMOTION), Uint32(SDL_JOYHATMOTION),
          Uint32(SDL_JOYBUTTONDOWN), Uint32(SDL_JOYBUTTONUP)}) {
        SDL_EventState(type, SDL_IGNORE);
    }
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_EventState(SDL_JOYBATTERYUPDATED, SDL_IGNORE);
#endif
    for (Uint32 type = SDL_CONTROLLERAXISMOTION; type <= SDL_CONTROLLERSENSORUPDATE; ++type) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
    SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
    SDL_JoystickUpdate();
    SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
    AssignIds();
    return true;
}

void SdlPads::Stop() {
    if (!started_) {
        return;
    }
    for (Slot& slot : slots_) {
        Close(slot);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void SdlPads::Close(Slot& slot) {
    if (slot.controller != nullptr) {
        SDL_GameControllerClose(slot.controller);
    } else if (slot.joystick != nullptr) {
        SDL_JoystickClose(slot.joystick);
    }
    slot = {};
}

void SdlPads::Update() {
    if (!started_) {
        return;
    }
    SDL_JoystickUpdate();
    SDL_Event events[8];
    bool changed = false;
    while (SDL_PeepEvents(events, int(std::size(events)), SDL_GETEVENT, SDL_JOYDEVICEADDED,
                          SDL_JOYDEVICEREMOVED) > 0) {
        changed = true;
    }
    if (changed) {
        AssignIds();
    }
}

// A pad keeps its id while it stays attached; a pad without an id takes the lowest free one,
// in the order SDL lists the pads. A fifth pad waits until an id frees up.
void SdlPads::AssignIds() {
    const int count = SDL_NumJoysticks();
    auto listed = [count](SDL_JoystickID instance) {
        for (int i = 0; i < count; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
                return true;
            }
        }
        return false;
    };
    for (Slot& slot : slots_) {
        if (slot.joystick != nullptr &&
            (!SDL_JoystickGetAttached(slot.joystick) || !listed(slot.instance))) {
            Close(slot);
        }
    }
    for (int i = 0; i < count; ++i) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        if (instance < 0 || std::any_of(slots_.begin(), slots_.end(), [instance](const Slot& s) {
                return s.instance == instance;
            })) {
            continue;
        }
        auto free_slot = std::find_if(slots_.begin(), slots_.end(),
                                      [](const Slot& s) { return s.joystick == nullptr; });
        if (free_slot == slots_.end()) {
            break;
        }
        if (!raw_layout_ && SDL_IsGameController(i) == SDL_TRUE) {
            if (SDL_GameController* pad = SDL_GameControllerOpen(i); pad != nullptr) {
                *free_slot = {instance, SDL_GameControllerGetJoystick(pad), pad};
                continue;
            }
        }
        if (SDL_Joystick* joystick = SDL_JoystickOpen(i); joystick != nullptr) {
            *free_slot = {instance, joystick, nullptr};
        }
    }
}

SdlPads::Slot* SdlPads::At(uint32_t id) {
    if (id >= slots_.size() || slots_[id].joystick == nullptr) {
        return nullptr;
    }
    if (!SDL_JoystickGetAttached(slots_[id].joystick)) {
        // Gone without its event having been read yet.
        AssignIds();
        if (slots_[id].joystick == nullptr) {
            return nullptr;
        }
    }
    return &slots_[id];
}

bool SdlPads::Read(uint32_t id, JoyInfoEx& info) {
    Slot* slot = At(id);
    if (slot == nullptr) {
        return false;
    }
    if (slot->controller != nullptr) {
        ReadStandard(slot->controller, info);
    } else {
        ReadRaw(slot->joystick, info);
    }
    info.dwButtonNumber = uint32_t(std::popcount(info.dwButtons));
    info.dwReserved1 = 0;
    info.dwReserved2 = 0;
    return true;
}

uint32_t SdlPads::GetPos(uint32_t id, JoyInfo& info) {
    Update();
    JoyInfoEx full;
    if (!Read(id, full)) {
        return kJoyErrUnplugged;
    }
    info.wXpos = full.dwXpos;
    info.wYpos = full.dwYpos;
    info.wZpos = full.dwZpos;
    info.wButtons = full.dwButtons & 0xFFFFu; // winmm's short record has buttons 1 to 16
    return kJoyNoError;
}

uint32_t SdlPads::GetPosEx(uint32_t id, JoyInfoEx& info) {
    Update();
    return Read(id, info) ? kJoyNoError : kJoyErrUnplugged;
}

SDL_JoystickID SdlPads::Instance(uint32_t id) const {
    return id < slots_.size() && slots_[id].joystick != nullptr ? slots_[id].instance : -1;
}

std::string SdlPads::NodePath(uint32_t id) const {
    if (id >= slots_.size() || slots_[id].joystick == nullptr) {
        return {};
    }
#if SDL_VERSION_ATLEAST(2, 24, 0)
    const char* path = SDL_JoystickPath(slots_[id].joystick);
    return path != nullptr ? path : "";
#else
    return {};
#endif
}

PadListing SdlPads::Describe(uint32_t id) {
    PadListing listing;
    Slot* slot = At(id);
    if (slot == nullptr) {
        return listing;
    }
    listing.present = true;
    listing.standard_layout = slot->controller != nullptr;
    // A controller's name comes from its mapping where the database gives one.
    listing.name =
        PrintableName(slot->controller != nullptr ? SDL_GameControllerName(slot->controller)
                                                  : SDL_JoystickName(slot->joystick));
    listing.axes = SDL_JoystickNumAxes(slot->joystick);
    listing.buttons = SDL_JoystickNumButtons(slot->joystick);
    listing.hats = SDL_JoystickNumHats(slot->joystick);
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(slot->joystick), guid, int(sizeof guid));
    listing.guid = guid;
    listing.node = NodePath(id);
    return listing;
}

PadList ListSdlPads(bool raw_layout) {
    PadList list{};
    SdlPads pads(raw_layout);
    if (pads.Start()) {
        for (uint32_t id = 0; id < list.size(); ++id) {
            list[id] = pads.Describe(id);
        }
    }
    return list;
}

} // namespace quillom
