// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual-key code <-> keysym table on its own: both directions agree, key events as Qt
// reports them on X11 give the codes a Windows key event would, and the keys that go by place
// are found at their place. X11's own headers are the witness for the keysym values.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The 3270 keys are defined only on request; the table uses one of them.
#define XK_3270
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "keys/keysyms.h"
#include "keys/vk_keysym.h"

namespace quillom {
namespace {

TEST(Keysyms, TheTablesNumbersAreXs) {
#define QUILLOM_EXPECT_KEYSYM(name, value) EXPECT_EQ(keysym::k##name, uint32_t(XK_##name)) << #name;
#define QUILLOM_EXPECT_XF86_KEYSYM(name, value)                                                    \
    EXPECT_EQ(keysym::kXF86##name, uint32_t(XF86XK_##name)) << #name;
    QUILLOM_KEYSYMS(QUILLOM_EXPECT_KEYSYM)
    QUILLOM_XF86_KEYSYMS(QUILLOM_EXPECT_XF86_KEYSYM)
#undef QUILLOM_EXPECT_KEYSYM
#undef QUILLOM_EXPECT_XF86_KEYSYM
}

// Every code that has a display name in the key boxes.
std::vector<int32_t> NamedCodes() {
    std::vector<int32_t> codes = {1,  2,  3,  4,  8,   9,   12,  13,  16,  17,  18,  19, 20,
                                  27, 32, 33, 34, 35,  36,  37,  38,  39,  40,  41,  42, 43,
                                  44, 45, 46, 47, 106, 107, 108, 109, 110, 111, 144, 192};
    for (int32_t c = 48; c <= 57; ++c) {
        codes.push_back(c);
    }
    for (int32_t c = 65; c <= 90; ++c) {
        codes.push_back(c);
    }
    for (int32_t c = 96; c <= 105; ++c) {
        codes.push_back(c);
    }
    for (int32_t c = 112; c <= 127; ++c) {
        codes.push_back(c);
    }
    return codes;
}

TEST(VirtualKeyKeysym, EveryNamedCodeRoundTrips) {
    const std::vector<int32_t> codes = NamedCodes();
    ASSERT_EQ(codes.size(), 100u);
    for (int32_t code : codes) {
        const uint32_t keysym = KeysymFromVirtualKey(code);
        EXPECT_NE(keysym, 0u) << code;
        EXPECT_EQ(VirtualKeyFromKeysym(keysym), code) << code << " keysym 0x" << std::hex << keysym;
    }
}

TEST(VirtualKeyKeysym, EverySentKeysymCapturesAsItsCodeOrTheGenericModifier) {
    // Left and right modifiers are sent as themselves and captured as Shift, Ctrl, Alt.
    const std::map<int32_t, int32_t> generic = {{160, 16}, {161, 16}, {162, 17},
                                                {163, 17}, {164, 18}, {165, 18}};
    for (const VirtualKeyKeysym& e : VirtualKeyKeysymTable()) {
        if (e.direction == KeyDirection::CaptureOnly) {
            continue;
        }
        const auto it = generic.find(e.vk);
        const int32_t expected = it != generic.end() ? it->second : e.vk;
        EXPECT_EQ(VirtualKeyFromKeysym(e.keysym), expected)
            << int(e.vk) << " keysym 0x" << std::hex << e.keysym;
    }
}

TEST(VirtualKeyKeysym, NoKeysymCapturesAsTwoCodes) {
    std::map<uint32_t, int32_t> seen;
    for (const VirtualKeyKeysym& e : VirtualKeyKeysymTable()) {
        if (e.direction == KeyDirection::SendOnly) {
            continue;
        }
        const auto [it, fresh] = seen.emplace(e.keysym, e.vk);
        EXPECT_TRUE(fresh || it->second == e.vk) << "keysym 0x" << std::hex << e.keysym << std::dec
                                                 << " as " << it->second << " and " << int(e.vk);
    }
}

TEST(VirtualKeyKeysym, StandardKeyboardIsCovered) {
    // Punctuation, sided modifiers, F13-F24: sent even though no key box names them.
    for (int32_t code : {91,  92,  93,  145, 160, 161, 162, 163, 164, 165, 186, 187,
                         188, 189, 190, 191, 219, 220, 221, 222, 226, 128, 135}) {
        EXPECT_NE(KeysymFromVirtualKey(code), 0u) << code;
    }
    for (int32_t code : {0, -1, 5, 7, 10, 255, 256, 1000}) {
        EXPECT_EQ(KeysymFromVirtualKey(code), 0u) << code;
    }
    EXPECT_EQ(VirtualKeyFromKeysym(0), 0);
    EXPECT_EQ(VirtualKeyFromKeysym(XK_Cyrillic_ef), 0);
}

TEST(VirtualKeyKeysym, SendsThePreferredKeysyms) {
    struct Case {
        int32_t vk;
        uint32_t keysym;
    };
    const Case cases[] = {
        {65, XK_a},
        {90, XK_z},
        {48, XK_0},
        {13, XK_Return},
        {16, XK_Shift_L},
        {161, XK_Shift_R},
        {165, XK_Alt_R},
        {44, XK_Print},
        {96, XK_KP_0},
        {108, XK_KP_Separator},
        {127, XK_F16},
        {135, XK_F24},
        {192, XK_grave},
        {226, XK_less},
        {173, XF86XK_AudioMute},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysymFromVirtualKey(c.vk), c.keysym) << c.vk;
    }
    // Codes with a fallback try it second.
    std::vector<uint32_t> clear;
    ForEachSendKeysym(12, [&clear](uint32_t k) {
        clear.push_back(k);
        return false;
    });
    EXPECT_EQ(clear, (std::vector<uint32_t>{XK_Clear, XK_KP_Begin}));
    std::vector<uint32_t> f13;
    ForEachSendKeysym(124, [&f13](uint32_t k) {
        f13.push_back(k);
        return false;
    });
    EXPECT_EQ(f13, (std::vector<uint32_t>{XK_F13, XF86XK_Tools}));
}

// What a Windows key event would report for the key Qt describes on X11 (evdev keycodes).
TEST(VirtualKeyFromKeyEvent, GivesTheCodeWindowsWouldReport) {
    struct Case {
        const char* what;
        uint32_t keysym;
        uint32_t keycode;
        int32_t vk;
    };
    const Case cases[] = {
        {"a", XK_a, 38, 65},
        {"Shift+a", XK_A, 38, 65},
        {"a on AZERTY (where US has q)", XK_a, 24, 65},
        {"Cyrillic ef on the A key", XK_Cyrillic_ef, 38, 65},
        {"1", XK_1, 10, 49},
        {"Shift+1", XK_exclam, 10, 49},
        {"AZERTY 1 key unshifted", XK_ampersand, 10, 49},
        {"Shift+0", XK_parenright, 19, 48},
        {"Shift+;", XK_colon, 47, 186},
        {"Shift+,", XK_less, 59, 188},
        {"ISO key beside left Shift", XK_less, 94, 226},
        {"~ key", XK_grave, 49, 192},
        {"Shift+~ key", XK_asciitilde, 49, 192},
        {"space", XK_space, 65, 32},
        {"keypad Enter", XK_KP_Enter, 104, 13},
        {"keypad 0 with Num Lock", XK_KP_0, 90, 96},
        {"keypad 0 without Num Lock", XK_KP_Insert, 90, 45},
        {"keypad 5 without Num Lock", XK_KP_Begin, 84, 12},
        {"keypad *", XK_KP_Multiply, 63, 106},
        {"Shift+Tab", XK_ISO_Left_Tab, 23, 9},
        {"right Shift", XK_Shift_R, 62, 16},
        {"right Ctrl", XK_Control_R, 105, 17},
        {"Alt with Shift", XK_Meta_L, 64, 18},
        {"AltGr", XK_ISO_Level3_Shift, 108, 18},
        {"Delete", XK_Delete, 119, 46},
        {"F12", XK_F12, 96, 123},
        {"F13 on an evdev map", XF86XK_Tools, 191, 124},
        {"Print Screen", XK_Print, 107, 44},
        {"Ctrl+Pause", XK_Break, 127, 3},
        {"Num Lock", XK_Num_Lock, 77, 144},
        {"a key no table knows", XF86XK_Battery, 252, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromKeyEvent(c.keysym, c.keycode), c.vk) << c.what;
    }
}

// The place table read both ways: each place is captured as its code whatever a layout prints
// there (the digit row and punctuation always, letters when the layout's letter is not Latin),
// and each of those codes leads back to that one place.
TEST(KeyPlaces, EachPlaceCapturesAsItsCodeAndItsCodeLeadsBackToIt) {
    std::set<std::string_view> names;
    std::set<int> keycodes;
    std::set<int> codes;
    for (const KeyPlace& p : KeyPlaces()) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_TRUE(names.insert(p.name).second);
        EXPECT_TRUE(keycodes.insert(p.keycode).second);
        EXPECT_TRUE(codes.insert(p.vk).second);
        EXPECT_EQ(KeyPlaceOf(p.vk), &p);
        // What other layouts print there: a dead key, a Cyrillic or Greek letter, and on the
        // digit row and punctuation keys also a Latin-1 character (German sharp s).
        std::vector<uint32_t> printed = {XK_dead_acute, XK_Cyrillic_ef, XK_Greek_alpha};
        if (p.rule == PlaceRule::ByPlace) {
            printed.push_back(XK_ssharp);
        }
        for (uint32_t keysym : printed) {
            EXPECT_EQ(VirtualKeyFromKeyEvent(keysym, p.keycode), p.vk) << std::hex << keysym;
        }
        // A Latin letter, or a key named by its keysym, decides by itself wherever the layout
        // puts it (AZERTY's A key is where US has Q).
        EXPECT_EQ(VirtualKeyFromKeyEvent(XK_a, p.keycode), 65);
        EXPECT_EQ(VirtualKeyFromKeyEvent(XK_F5, p.keycode), 116);
    }
    // The digit row, the eleven US punctuation keys and the ISO key; the 26 letters.
    EXPECT_EQ(codes.size(), 10u + 11u + 1u + 26u);
    // Keys whose keysym is the same on every layout have no place.
    for (int32_t vk : {0, 8, 13, 16, 32, 37, 46, 96, 106, 112, 160, 255, 256, -1}) {
        EXPECT_EQ(KeyPlaceOf(vk), nullptr) << vk;
    }
}

} // namespace
} // namespace quillom
