// The virtual-key code <-> keysym table and the key-event rule built on it.
#include "host/linux/vk_keysym.h"

#include <array>
#include <cstddef>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace quillom {

namespace {

using D = KeyDirection;

// The Print key of 3270 terminals, defined in keysymdef.h only behind XK_3270. It stands for
// code 42 ("PRINT SCREEN"), because the PC's Print Screen key already is code 44 (SNAPSHOT).
constexpr uint32_t kXk3270PrintScreen = 0xFD1D;

// Pairs that are not a regular run of codes. Left and right modifiers send their own keysym;
// the generic code sends the left one and captures both, the sided codes only send.
constexpr VirtualKeyKeysym kNamedPairs[] = {
    // Mouse buttons have keysyms for XKB's mouse keys; no ordinary keyboard map has a key for
    // them, so sending one is skipped, but they still name the right code both ways.
    {1, XK_Pointer_Button1, D::Both},
    {2, XK_Pointer_Button3, D::Both},
    {4, XK_Pointer_Button2, D::Both},
    {3, XK_Cancel, D::Both},
    {3, XK_Break, D::CaptureOnly}, // Ctrl+Pause, which Windows reports as CANCEL
    {8, XK_BackSpace, D::Both},
    {9, XK_Tab, D::Both},
    {9, XK_ISO_Left_Tab, D::CaptureOnly}, // Shift+Tab
    {12, XK_Clear, D::Both},
    {12, XK_KP_Begin, D::Both}, // keypad 5 without Num Lock: the key most maps have for CLEAR
    {13, XK_Return, D::Both},
    {13, XK_KP_Enter, D::CaptureOnly}, // Windows reports the keypad's Enter as ENTER too
    {13, XK_ISO_Enter, D::CaptureOnly},
    {16, XK_Shift_L, D::Both},
    {16, XK_Shift_R, D::CaptureOnly},
    {17, XK_Control_L, D::Both},
    {17, XK_Control_R, D::CaptureOnly},
    {18, XK_Alt_L, D::Both},
    {18, XK_Alt_R, D::CaptureOnly},
    {18, XK_Meta_L, D::CaptureOnly}, // Alt with Shift held
    {18, XK_Meta_R, D::CaptureOnly},
    {18, XK_ISO_Level3_Shift, D::CaptureOnly}, // AltGr
    {19, XK_Pause, D::Both},
    {20, XK_Caps_Lock, D::Both},
    {27, XK_Escape, D::Both},
    {32, XK_space, D::Both},
    {33, XK_Prior, D::Both},
    {34, XK_Next, D::Both},
    {35, XK_End, D::Both},
    {36, XK_Home, D::Both},
    {37, XK_Left, D::Both},
    {38, XK_Up, D::Both},
    {39, XK_Right, D::Both},
    {40, XK_Down, D::Both},
    {41, XK_Select, D::Both},
    {42, kXk3270PrintScreen, D::Both},
    {43, XK_Execute, D::Both},
    {44, XK_Print, D::Both},
    {44, XK_Sys_Req, D::CaptureOnly}, // Alt+Print Screen
    {45, XK_Insert, D::Both},
    {46, XK_Delete, D::Both},
    {47, XK_Help, D::Both},
    // The keypad's editing keys without Num Lock, reported as the editing keys themselves.
    {33, XK_KP_Prior, D::CaptureOnly},
    {34, XK_KP_Next, D::CaptureOnly},
    {35, XK_KP_End, D::CaptureOnly},
    {36, XK_KP_Home, D::CaptureOnly},
    {37, XK_KP_Left, D::CaptureOnly},
    {38, XK_KP_Up, D::CaptureOnly},
    {39, XK_KP_Right, D::CaptureOnly},
    {40, XK_KP_Down, D::CaptureOnly},
    {45, XK_KP_Insert, D::CaptureOnly},
    {46, XK_KP_Delete, D::CaptureOnly},
    {91, XK_Super_L, D::Both},
    {92, XK_Super_R, D::Both},
    {93, XK_Menu, D::Both},
    {95, XF86XK_Sleep, D::Both},
    {106, XK_KP_Multiply, D::Both},
    {107, XK_KP_Add, D::Both},
    {108, XK_KP_Separator, D::Both},
    {109, XK_KP_Subtract, D::Both},
    {110, XK_KP_Decimal, D::Both},
    {111, XK_KP_Divide, D::Both},
    {144, XK_Num_Lock, D::Both},
    {145, XK_Scroll_Lock, D::Both},
    {160, XK_Shift_L, D::SendOnly},
    {161, XK_Shift_R, D::SendOnly},
    {162, XK_Control_L, D::SendOnly},
    {163, XK_Control_R, D::SendOnly},
    {164, XK_Alt_L, D::SendOnly},
    {165, XK_Alt_R, D::SendOnly},
    {165, XK_ISO_Level3_Shift, D::SendOnly},
    {166, XF86XK_Back, D::Both},
    {167, XF86XK_Forward, D::Both},
    {168, XF86XK_Refresh, D::Both},
    {169, XF86XK_Stop, D::Both},
    {170, XF86XK_Search, D::Both},
    {171, XF86XK_Favorites, D::Both},
    {172, XF86XK_HomePage, D::Both},
    {173, XF86XK_AudioMute, D::Both},
    {174, XF86XK_AudioLowerVolume, D::Both},
    {175, XF86XK_AudioRaiseVolume, D::Both},
    {176, XF86XK_AudioNext, D::Both},
    {177, XF86XK_AudioPrev, D::Both},
    {178, XF86XK_AudioStop, D::Both},
    {179, XF86XK_AudioPlay, D::Both},
    {180, XF86XK_Mail, D::Both},
    {181, XF86XK_AudioMedia, D::Both},
    {182, XF86XK_MyComputer, D::Both},
    {183, XF86XK_Calculator, D::Both},
    // The punctuation keys, named after their US-layout symbols.
    {186, XK_semicolon, D::Both},
    {187, XK_equal, D::Both},
    {188, XK_comma, D::Both},
    {189, XK_minus, D::Both},
    {190, XK_period, D::Both},
    {191, XK_slash, D::Both},
    {192, XK_grave, D::Both},
    {219, XK_bracketleft, D::Both},
    {220, XK_backslash, D::Both},
    {221, XK_bracketright, D::Both},
    {222, XK_apostrophe, D::Both},
    {226, XK_less, D::Both}, // the extra key beside left Shift on ISO keyboards
    // Their shifted US symbols, for a capture that only has the keysym.
    {48, XK_parenright, D::CaptureOnly},
    {49, XK_exclam, D::CaptureOnly},
    {50, XK_at, D::CaptureOnly},
    {51, XK_numbersign, D::CaptureOnly},
    {52, XK_dollar, D::CaptureOnly},
    {53, XK_percent, D::CaptureOnly},
    {54, XK_asciicircum, D::CaptureOnly},
    {55, XK_ampersand, D::CaptureOnly},
    {56, XK_asterisk, D::CaptureOnly},
    {57, XK_parenleft, D::CaptureOnly},
    {186, XK_colon, D::CaptureOnly},
    {187, XK_plus, D::CaptureOnly},
    {189, XK_underscore, D::CaptureOnly},
    {191, XK_question, D::CaptureOnly},
    {192, XK_asciitilde, D::CaptureOnly},
    {219, XK_braceleft, D::CaptureOnly},
    {220, XK_bar, D::CaptureOnly},
    {221, XK_braceright, D::CaptureOnly},
    {222, XK_quotedbl, D::CaptureOnly},
    {226, XK_greater, D::CaptureOnly},
};

// Runs of codes whose keysyms run alongside them.
struct Run {
    uint8_t first_vk;
    uint32_t first_keysym;
    uint8_t count;
    KeyDirection direction;
};

constexpr Run kRuns[] = {
    {48, XK_0, 10, D::Both},        // digits
    {65, XK_a, 26, D::Both},        // letters, sent as the unshifted key
    {65, XK_A, 26, D::CaptureOnly}, // and their capitals, typed with Shift held
    {96, XK_KP_0, 10, D::Both},     // keypad digits
    {112, XK_F1, 24, D::Both},      // F1..F24
};

// Second choices, tried after the runs: the keysyms that evdev keyboard maps give the keys
// Windows calls F13-F18 and browser Refresh.
constexpr VirtualKeyKeysym kLaterPairs[] = {
    {124, XF86XK_Tools, D::Both},   {125, XF86XK_Launch5, D::Both}, {126, XF86XK_Launch6, D::Both},
    {127, XF86XK_Launch7, D::Both}, {128, XF86XK_Launch8, D::Both}, {129, XF86XK_Launch9, D::Both},
    {168, XF86XK_Reload, D::Both},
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

// Where the US layout puts the keys whose code follows their place rather than their symbol:
// evdev keycodes (kernel key number + 8) of the digit row and the punctuation keys.
struct Place {
    uint8_t keycode;
    uint8_t vk;
};

constexpr Place kSymbolPlaces[] = {
    {10, 49},  {11, 50},  {12, 51},  {13, 52},  {14, 53},  {15, 54},  {16, 55},  {17, 56},
    {18, 57},  {19, 48},  {20, 189}, {21, 187}, {34, 219}, {35, 221}, {47, 186}, {48, 222},
    {49, 192}, {51, 220}, {59, 188}, {60, 190}, {61, 191}, {94, 226},
};

// The letter keys, for layouts whose letters are not Latin.
constexpr Place kLetterPlaces[] = {
    {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'},
    {31, 'I'}, {32, 'O'}, {33, 'P'}, {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'},
    {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'}, {46, 'L'}, {52, 'Z'}, {53, 'X'},
    {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
};

template <size_t N> int32_t FindPlace(const Place (&places)[N], uint32_t keycode) {
    for (const Place& p : places) {
        if (p.keycode == keycode) {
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
    return (keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_A && keysym <= XK_Z);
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

int32_t VirtualKeyFromKeyEvent(uint32_t keysym, uint32_t keycode) {
    if (!IsLatin1Character(keysym)) {
        if (const int32_t vk = VirtualKeyFromKeysym(keysym); vk != 0) {
            return vk;
        }
    }
    if (IsLatinLetter(keysym)) {
        return VirtualKeyFromKeysym(keysym);
    }
    if (const int32_t vk = FindPlace(kSymbolPlaces, keycode); vk != 0) {
        return vk;
    }
    if (!IsLatin1Character(keysym)) {
        if (const int32_t vk = FindPlace(kLetterPlaces, keycode); vk != 0) {
            return vk;
        }
    }
    return VirtualKeyFromKeysym(keysym);
}

} // namespace quillom
