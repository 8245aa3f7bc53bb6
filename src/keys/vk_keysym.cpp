// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual-key code <-> keysym table, the places of the keys that go by place, and the
// key-event rule built on both.
#include "keys/vk_keysym.h"

#include <array>
#include <cstddef>

#include "keys/keysyms.h"
#include "keys/virtual_keys.h"

namespace quillom {

namespace {

using D = KeyDirection;
namespace ks = keysym;

// Pairs that are not a regular run of codes. Left and right modifiers send their own keysym;
// the generic code sends the left one and captures both, the sided codes only send.
constexpr VirtualKeyKeysym kNamedPairs[] = {
    // Mouse buttons have keysyms for XKB's mouse keys; no ordinary keyboard map has a key for
    // them, so sending one is skipped, but they still name the right code both ways.
    {kVkLButton, ks::kPointer_Button1, D::Both},
    {kVkRButton, ks::kPointer_Button3, D::Both},
    {kVkMButton, ks::kPointer_Button2, D::Both},
    {kVkCancel, ks::kCancel, D::Both},
    {kVkCancel, ks::kBreak, D::CaptureOnly}, // Ctrl+Pause, which Windows reports as CANCEL
    {kVkBack, ks::kBackSpace, D::Both},
    {kVkTab, ks::kTab, D::Both},
    {kVkTab, ks::kISO_Left_Tab, D::CaptureOnly}, // Shift+Tab
    {kVkClear, ks::kClear, D::Both},
    {kVkClear, ks::kKP_Begin, D::Both}, // keypad 5 without Num Lock: the key most maps have
    {kVkReturn, ks::kReturn, D::Both},
    {kVkReturn, ks::kKP_Enter, D::CaptureOnly}, // Windows reports the keypad's Enter as ENTER too
    {kVkReturn, ks::kISO_Enter, D::CaptureOnly},
    {kVkShift, ks::kShift_L, D::Both},
    {kVkShift, ks::kShift_R, D::CaptureOnly},
    {kVkControl, ks::kControl_L, D::Both},
    {kVkControl, ks::kControl_R, D::CaptureOnly},
    {kVkMenu, ks::kAlt_L, D::Both},
    {kVkMenu, ks::kAlt_R, D::CaptureOnly},
    {kVkMenu, ks::kMeta_L, D::CaptureOnly}, // Alt with Shift held
    {kVkMenu, ks::kMeta_R, D::CaptureOnly},
    {kVkMenu, ks::kISO_Level3_Shift, D::CaptureOnly}, // AltGr
    {kVkPause, ks::kPause, D::Both},
    {kVkCapital, ks::kCaps_Lock, D::Both},
    {kVkEscape, ks::kEscape, D::Both},
    {kVkSpace, ks::kspace, D::Both},
    {kVkPrior, ks::kPrior, D::Both},
    {kVkNext, ks::kNext, D::Both},
    {kVkEnd, ks::kEnd, D::Both},
    {kVkHome, ks::kHome, D::Both},
    {kVkLeft, ks::kLeft, D::Both},
    {kVkUp, ks::kUp, D::Both},
    {kVkRight, ks::kRight, D::Both},
    {kVkDown, ks::kDown, D::Both},
    {kVkSelect, ks::kSelect, D::Both},
    // The Print key of 3270 terminals stands for PRINT, because the PC's Print Screen key
    // already is SNAPSHOT.
    {kVkPrint, ks::k3270_PrintScreen, D::Both},
    {kVkExecute, ks::kExecute, D::Both},
    {kVkSnapshot, ks::kPrint, D::Both},
    {kVkSnapshot, ks::kSys_Req, D::CaptureOnly}, // Alt+Print Screen
    {kVkInsert, ks::kInsert, D::Both},
    {kVkDelete, ks::kDelete, D::Both},
    {kVkHelp, ks::kHelp, D::Both},
    // The keypad's editing keys without Num Lock, reported as the editing keys themselves.
    {kVkPrior, ks::kKP_Prior, D::CaptureOnly},
    {kVkNext, ks::kKP_Next, D::CaptureOnly},
    {kVkEnd, ks::kKP_End, D::CaptureOnly},
    {kVkHome, ks::kKP_Home, D::CaptureOnly},
    {kVkLeft, ks::kKP_Left, D::CaptureOnly},
    {kVkUp, ks::kKP_Up, D::CaptureOnly},
    {kVkRight, ks::kKP_Right, D::CaptureOnly},
    {kVkDown, ks::kKP_Down, D::CaptureOnly},
    {kVkInsert, ks::kKP_Insert, D::CaptureOnly},
    {kVkDelete, ks::kKP_Delete, D::CaptureOnly},
    {kVkLWin, ks::kSuper_L, D::Both},
    {kVkRWin, ks::kSuper_R, D::Both},
    {kVkApps, ks::kMenu, D::Both},
    {kVkSleep, ks::kXF86Sleep, D::Both},
    {kVkMultiply, ks::kKP_Multiply, D::Both},
    {kVkAdd, ks::kKP_Add, D::Both},
    {kVkSeparator, ks::kKP_Separator, D::Both},
    {kVkSubtract, ks::kKP_Subtract, D::Both},
    {kVkDecimal, ks::kKP_Decimal, D::Both},
    {kVkDivide, ks::kKP_Divide, D::Both},
    {kVkNumLock, ks::kNum_Lock, D::Both},
    {kVkScroll, ks::kScroll_Lock, D::Both},
    {kVkLShift, ks::kShift_L, D::SendOnly},
    {kVkRShift, ks::kShift_R, D::SendOnly},
    {kVkLControl, ks::kControl_L, D::SendOnly},
    {kVkRControl, ks::kControl_R, D::SendOnly},
    {kVkLMenu, ks::kAlt_L, D::SendOnly},
    {kVkRMenu, ks::kAlt_R, D::SendOnly},
    {kVkRMenu, ks::kISO_Level3_Shift, D::SendOnly},
    {kVkBrowserBack, ks::kXF86Back, D::Both},
    {kVkBrowserForward, ks::kXF86Forward, D::Both},
    {kVkBrowserRefresh, ks::kXF86Refresh, D::Both},
    {kVkBrowserStop, ks::kXF86Stop, D::Both},
    {kVkBrowserSearch, ks::kXF86Search, D::Both},
    {kVkBrowserFavorites, ks::kXF86Favorites, D::Both},
    {kVkBrowserHome, ks::kXF86HomePage, D::Both},
    {kVkVolumeMute, ks::kXF86AudioMute, D::Both},
    {kVkVolumeDown, ks::kXF86AudioLowerVolume, D::Both},
    {kVkVolumeUp, ks::kXF86AudioRaiseVolume, D::Both},
    {kVkMediaNextTrack, ks::kXF86AudioNext, D::Both},
    {kVkMediaPrevTrack, ks::kXF86AudioPrev, D::Both},
    {kVkMediaStop, ks::kXF86AudioStop, D::Both},
    {kVkMediaPlayPause, ks::kXF86AudioPlay, D::Both},
    {kVkLaunchMail, ks::kXF86Mail, D::Both},
    {kVkLaunchMediaSelect, ks::kXF86AudioMedia, D::Both},
    {kVkLaunchApp1, ks::kXF86MyComputer, D::Both},
    {kVkLaunchApp2, ks::kXF86Calculator, D::Both},
    // The punctuation keys, named after their US-layout symbols.
    {kVkOem1, ks::ksemicolon, D::Both},
    {kVkOemPlus, ks::kequal, D::Both},
    {kVkOemComma, ks::kcomma, D::Both},
    {kVkOemMinus, ks::kminus, D::Both},
    {kVkOemPeriod, ks::kperiod, D::Both},
    {kVkOem2, ks::kslash, D::Both},
    {kVkOem3, ks::kgrave, D::Both},
    {kVkOem4, ks::kbracketleft, D::Both},
    {kVkOem5, ks::kbackslash, D::Both},
    {kVkOem6, ks::kbracketright, D::Both},
    {kVkOem7, ks::kapostrophe, D::Both},
    {kVkOem102, ks::kless, D::Both},
    // Their shifted US symbols, for a capture that only has the keysym.
    {kVk0, ks::kparenright, D::CaptureOnly},
    {kVk0 + 1, ks::kexclam, D::CaptureOnly},
    {kVk0 + 2, ks::kat, D::CaptureOnly},
    {kVk0 + 3, ks::knumbersign, D::CaptureOnly},
    {kVk0 + 4, ks::kdollar, D::CaptureOnly},
    {kVk0 + 5, ks::kpercent, D::CaptureOnly},
    {kVk0 + 6, ks::kasciicircum, D::CaptureOnly},
    {kVk0 + 7, ks::kampersand, D::CaptureOnly},
    {kVk0 + 8, ks::kasterisk, D::CaptureOnly},
    {kVk0 + 9, ks::kparenleft, D::CaptureOnly},
    {kVkOem1, ks::kcolon, D::CaptureOnly},
    {kVkOemPlus, ks::kplus, D::CaptureOnly},
    {kVkOemMinus, ks::kunderscore, D::CaptureOnly},
    {kVkOem2, ks::kquestion, D::CaptureOnly},
    {kVkOem3, ks::kasciitilde, D::CaptureOnly},
    {kVkOem4, ks::kbraceleft, D::CaptureOnly},
    {kVkOem5, ks::kbar, D::CaptureOnly},
    {kVkOem6, ks::kbraceright, D::CaptureOnly},
    {kVkOem7, ks::kquotedbl, D::CaptureOnly},
    {kVkOem102, ks::kgreater, D::CaptureOnly},
};

// Runs of codes whose keysyms run alongside them.
struct Run {
    uint8_t first_vk;
    uint32_t first_keysym;
    uint8_t count;
    KeyDirection direction;
};

constexpr Run kRuns[] = {
    {kVk0, ks::k0, 10, D::Both},        // digits
    {kVkA, ks::ka, 26, D::Both},        // letters, sent as the unshifted key
    {kVkA, ks::kA, 26, D::CaptureOnly}, // and their capitals, typed with Shift held
    {kVkNumpad0, ks::kKP_0, 10, D::Both}, {kVkF1, ks::kF1, 24, D::Both}, // F1..F24
};

// Second choices, tried after the runs: the keysyms that evdev keyboard maps give the keys
// Windows calls F13-F18 and browser Refresh.
constexpr VirtualKeyKeysym kLaterPairs[] = {
    {kVkF13, ks::kXF86Tools, D::Both},
    {kVkF13 + 1, ks::kXF86Launch5, D::Both},
    {kVkF13 + 2, ks::kXF86Launch6, D::Both},
    {kVkF13 + 3, ks::kXF86Launch7, D::Both},
    {kVkF13 + 4, ks::kXF86Launch8, D::Both},
    {kVkF13 + 5, ks::kXF86Launch9, D::Both},
    {kVkBrowserRefresh, ks::kXF86Reload, D::Both},
};

constexpr size_t CountRuns() {
    size_t n = 0;
    for (const Run& r : kRuns) {
        n += r.count;
    }
    return n;
}

constexpr size_t kTableSize = std::size(kNamedPairs) + CountRuns() + std::size(kLaterPairs);

constexpr std::array<VirtualKeyKeysym, kTableSize> BuildTable() {
    std::array<VirtualKeyKeysym, kTableSize> table{};
    size_t i = 0;
    for (const VirtualKeyKeysym& e : kNamedPairs) {
        table[i++] = e;
    }
    for (const Run& r : kRuns) {
        for (uint8_t k = 0; k < r.count; ++k) {
            table[i++] = {uint8_t(r.first_vk + k), r.first_keysym + k, r.direction};
        }
    }
    for (const VirtualKeyKeysym& e : kLaterPairs) {
        table[i++] = e;
    }
    return table;
}

constexpr std::array<VirtualKeyKeysym, kTableSize> kTable = BuildTable();

using P = PlaceRule;

// Where the US layout puts the keys whose code follows their place rather than their symbol:
// the digit row and the punctuation keys, then the letter keys (for layouts whose letters are
// not Latin). Evdev keycodes and XKB key names: row E is the digit row, D, C and B the three
// letter rows, each counted from the left.
constexpr KeyPlace kPlaces[] = {
    {kVk0 + 1, 10, "AE01", P::ByPlace},       {kVk0 + 2, 11, "AE02", P::ByPlace},
    {kVk0 + 3, 12, "AE03", P::ByPlace},       {kVk0 + 4, 13, "AE04", P::ByPlace},
    {kVk0 + 5, 14, "AE05", P::ByPlace},       {kVk0 + 6, 15, "AE06", P::ByPlace},
    {kVk0 + 7, 16, "AE07", P::ByPlace},       {kVk0 + 8, 17, "AE08", P::ByPlace},
    {kVk0 + 9, 18, "AE09", P::ByPlace},       {kVk0, 19, "AE10", P::ByPlace},
    {kVkOemMinus, 20, "AE11", P::ByPlace},    {kVkOemPlus, 21, "AE12", P::ByPlace},
    {kVkOem4, 34, "AD11", P::ByPlace},        {kVkOem6, 35, "AD12", P::ByPlace},
    {kVkOem1, 47, "AC10", P::ByPlace},        {kVkOem7, 48, "AC11", P::ByPlace},
    {kVkOem3, 49, "TLDE", P::ByPlace},        {kVkOem5, 51, "BKSL", P::ByPlace},
    {kVkOemComma, 59, "AB08", P::ByPlace},    {kVkOemPeriod, 60, "AB09", P::ByPlace},
    {kVkOem2, 61, "AB10", P::ByPlace},        {kVkOem102, 94, "LSGT", P::ByPlace},
    {'Q', 24, "AD01", P::ByPlaceUnlessLatin}, {'W', 25, "AD02", P::ByPlaceUnlessLatin},
    {'E', 26, "AD03", P::ByPlaceUnlessLatin}, {'R', 27, "AD04", P::ByPlaceUnlessLatin},
    {'T', 28, "AD05", P::ByPlaceUnlessLatin}, {'Y', 29, "AD06", P::ByPlaceUnlessLatin},
    {'U', 30, "AD07", P::ByPlaceUnlessLatin}, {'I', 31, "AD08", P::ByPlaceUnlessLatin},
    {'O', 32, "AD09", P::ByPlaceUnlessLatin}, {'P', 33, "AD10", P::ByPlaceUnlessLatin},
    {'A', 38, "AC01", P::ByPlaceUnlessLatin}, {'S', 39, "AC02", P::ByPlaceUnlessLatin},
    {'D', 40, "AC03", P::ByPlaceUnlessLatin}, {'F', 41, "AC04", P::ByPlaceUnlessLatin},
    {'G', 42, "AC05", P::ByPlaceUnlessLatin}, {'H', 43, "AC06", P::ByPlaceUnlessLatin},
    {'J', 44, "AC07", P::ByPlaceUnlessLatin}, {'K', 45, "AC08", P::ByPlaceUnlessLatin},
    {'L', 46, "AC09", P::ByPlaceUnlessLatin}, {'Z', 52, "AB01", P::ByPlaceUnlessLatin},
    {'X', 53, "AB02", P::ByPlaceUnlessLatin}, {'C', 54, "AB03", P::ByPlaceUnlessLatin},
    {'V', 55, "AB04", P::ByPlaceUnlessLatin}, {'B', 56, "AB05", P::ByPlaceUnlessLatin},
    {'N', 57, "AB06", P::ByPlaceUnlessLatin}, {'M', 58, "AB07", P::ByPlaceUnlessLatin},
};

int32_t FindPlace(PlaceRule rule, uint32_t keycode) {
    for (const KeyPlace& p : kPlaces) {
        if (p.rule == rule && p.keycode == keycode) {
            return p.vk;
        }
    }
    return 0;
}

// Keysyms 0x20..0xFF are the Latin-1 characters; everything a keyboard has besides characters
// (function, editing, keypad, modifier and vendor keys) lies above.
bool IsLatin1Character(uint32_t keysym) {
    return keysym >= 0x20 && keysym <= 0xFF;
}

bool IsLatinLetter(uint32_t keysym) {
    return (keysym >= ks::ka && keysym <= ks::kz) || (keysym >= ks::kA && keysym <= ks::kZ);
}

} // namespace

std::span<const VirtualKeyKeysym> VirtualKeyKeysymTable() {
    return kTable;
}

uint32_t KeysymFromVirtualKey(int32_t vk) {
    uint32_t found = 0;
    ForEachSendKeysym(vk, [&found](uint32_t keysym) {
        found = keysym;
        return true;
    });
    return found;
}

int32_t VirtualKeyFromKeysym(uint32_t keysym) {
    if (keysym == 0) {
        return 0;
    }
    for (const VirtualKeyKeysym& e : kTable) {
        if (e.keysym == keysym && e.direction != KeyDirection::SendOnly) {
            return e.vk;
        }
    }
    return 0;
}

std::span<const KeyPlace> KeyPlaces() {
    return kPlaces;
}

const KeyPlace* KeyPlaceOf(int32_t vk) {
    for (const KeyPlace& p : kPlaces) {
        if (p.vk == vk) {
            return &p;
        }
    }
    return nullptr;
}

int32_t VirtualKeyFromKeyEvent(uint32_t keysym, uint32_t keycode) {
    if (!IsLatin1Character(keysym)) {
        if (const int32_t vk = VirtualKeyFromKeysym(keysym); vk != 0) {
            return vk;
        }
    }
    if (IsLatinLetter(keysym)) {
        return VirtualKeyFromKeysym(keysym);
    }
    if (const int32_t vk = FindPlace(PlaceRule::ByPlace, keycode); vk != 0) {
        return vk;
    }
    if (!IsLatin1Character(keysym)) {
        if (const int32_t vk = FindPlace(PlaceRule::ByPlaceUnlessLatin, keycode); vk != 0) {
            return vk;
        }
    }
    return VirtualKeyFromKeysym(keysym);
}

} // namespace quillom
