// SPDX-License-Identifier: GPL-3.0-or-later
// The keys the host presses, against a real X server (a private Xvfb) and the keyboard layouts
// a player may load: each code is sent as the key that key capture reads back as that code,
// across keyboard map changes and layout switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "host/recorded_host.h"
#include "keys/vk_keysym.h"
#include "linux_host_fixture.h"
#include "x_witness.h"
#include "xkb_layout.h"

namespace quillom {
namespace {

using LinuxHostKeys = test::LinuxHostTest;

// --- keys -------------------------------------------------------------------------------------

TEST_F(LinuxHostKeys, KeyDownAndUpReachTheServer) {
    // Evdev keycodes of the server's US keymap.
    struct Case {
        uint8_t vk;
        KeyCode keycode;
    };
    const Case cases[] = {
        {65, 38},  {87, 25},  {49, 10},  {13, 36},  {16, 50},  {161, 62}, {17, 37},
        {18, 64},  {32, 65},  {37, 113}, {46, 119}, {96, 90},  {106, 63}, {112, 67},
        {123, 96}, {144, 77}, {186, 47}, {192, 49}, {226, 94}, {27, 9},
    };
    for (const Case& c : cases) {
        host_->keybd_event(c.vk, 0, 0, 0);
        EXPECT_TRUE(witness_.KeyDown(c.keycode)) << int(c.vk);
        host_->keybd_event(c.vk, 0, kKeyEventKeyUp, 0);
        EXPECT_FALSE(witness_.KeyDown(c.keycode)) << int(c.vk);
    }
    EXPECT_FALSE(witness_.AnyKeyDown());
}

TEST_F(LinuxHostKeys, CodesWithoutAKeyAreSkippedQuietly) {
    // No keysym at all (0, 7, 255), or a keysym this keyboard has no key for (mouse buttons,
    // the 3270 Print key).
    for (uint8_t vk : {0, 1, 2, 4, 7, 42, 255}) {
        host_->keybd_event(vk, 0, 0, 0);
        EXPECT_FALSE(witness_.AnyKeyDown()) << int(vk);
        host_->keybd_event(vk, 0, kKeyEventKeyUp, 0);
    }
}

// A keycode the server's map leaves empty, for binding a keysym onto.
KeyCode SpareKeycode(Display* d) {
    int min = 0;
    int max = 0;
    XDisplayKeycodes(d, &min, &max);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(min), max - min + 1, &per);
    KeyCode spare = 0;
    for (int kc = max; kc >= min && spare == 0; --kc) {
        bool empty = true;
        for (int i = 0; i < per; ++i) {
            empty = empty && syms[(kc - min) * per + i] == NoSymbol;
        }
        if (empty) {
            spare = KeyCode(kc);
        }
    }
    XFree(syms);
    return spare;
}

// The server announces a map change to every client at once, but the host's connection may get
// the announcement a moment after the witness's answer: a round trip of the host's own (reading
// the cursor) brings it in before the host's next key, as it comes in at once for a player.
void HostSeesMapChange(Host& host) {
    Point p;
    host.GetCursorPos(p);
}

void BindKeysym(Host& host, Display* d, KeyCode keycode, KeySym keysym) {
    XChangeKeyboardMapping(d, keycode, 1, &keysym, 1);
    XSync(d, False);
    HostSeesMapChange(host);
}

TEST_F(LinuxHostKeys, FollowsKeymapChangesAndReleasesTheKeyItPressed) {
    Display* d = witness_.display();
    const KeyCode spare = SpareKeycode(d);
    ASSERT_NE(spare, 0);
    const KeySym print = KeysymFromVirtualKey(42);

    host_->keybd_event(42, 0, 0, 0); // the host has read the keymap; 42 has no key yet
    EXPECT_FALSE(witness_.AnyKeyDown());

    BindKeysym(*host_, d, spare, print);
    host_->keybd_event(42, 0, 0, 0);
    EXPECT_TRUE(witness_.KeyDown(spare));

    // The key is taken away while held: the release still lifts the key that went down.
    BindKeysym(*host_, d, spare, NoSymbol);
    host_->keybd_event(42, 0, kKeyEventKeyUp, 0);
    EXPECT_FALSE(witness_.KeyDown(spare));
}

// The program's end lets go of what its record shows down by virtual-key code alone; the host
// lifts each key where it went down, one whose keysym left the map meanwhile included.
TEST_F(LinuxHostKeys, TheRecordsReleaseLiftsEverythingHeld) {
    Display* d = witness_.display();
    const KeyCode spare = SpareKeycode(d);
    ASSERT_NE(spare, 0);
    RecordedHost recorded(*host_);
    recorded.keybd_event(87, 0, 0, 0);
    recorded.mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
    recorded.mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
    BindKeysym(*host_, d, spare, KeysymFromVirtualKey(42));
    recorded.keybd_event(42, 0, 0, 0);
    BindKeysym(*host_, d, spare, NoSymbol);
    ASSERT_TRUE(witness_.KeyDown(25));
    ASSERT_TRUE(witness_.KeyDown(spare));
    ASSERT_EQ(witness_.Pointer().mask & (Button1Mask | Button3Mask), Button1Mask | Button3Mask);
    recorded.ReleaseAllDown();
    EXPECT_FALSE(witness_.AnyKeyDown());
    EXPECT_EQ(witness_.Pointer().mask & (Button1Mask | Button3Mask), 0u);
}

// Every key the host can send comes back, through the server's own keymap, as the code it was
// sent for: the keycode lookup of the host and the key-event rule of key capture agree.
TEST_F(LinuxHostKeys, SentKeysCaptureAsTheirCodes) {
    Display* d = witness_.display();
    int sent = 0;
    for (int vk = 1; vk < 256; ++vk) {
        // The first of the code's keysyms that the map has a key for.
        uint32_t keysym = 0;
        KeyCode keycode = 0;
        ForEachSendKeysym(vk, [&](uint32_t k) {
            keysym = k;
            keycode = XKeysymToKeycode(d, k);
            return keycode != 0;
        });
        if (keycode == 0) {
            continue;
        }
        host_->keybd_event(uint8_t(vk), 0, 0, 0);
        EXPECT_TRUE(witness_.KeyDown(keycode)) << vk;
        host_->keybd_event(uint8_t(vk), 0, kKeyEventKeyUp, 0);
        const int32_t generic = vk == 160 || vk == 161   ? 16
                                : vk == 162 || vk == 163 ? 17
                                : vk == 164 || vk == 165 ? 18
                                                         : vk;
        EXPECT_EQ(VirtualKeyFromKeyEvent(keysym, keycode), generic) << vk;
        ++sent;
    }
    // A US keyboard map has keys for all but a few: the mouse buttons, SELECT, EXECUTE, the
    // 3270 Print key, the keypad separator, F19 and up, browser Stop.
    EXPECT_GE(sent, 130);
    EXPECT_FALSE(witness_.AnyKeyDown());
}

// --- other keyboard layouts -------------------------------------------------------------------

// The host against the layouts a player may have loaded. Key capture gives the digit row and the
// punctuation keys the code of their place, and letters the code of their Latin letter or, on a
// layout without Latin letters, of their place; the host must send each code as that same key.
class LinuxHostLayouts : public LinuxHostKeys {
protected:
    void Load(const std::string& layout) {
        std::string error;
        ASSERT_TRUE(test::LoadXkbLayout(witness_.display(), layout, error)) << error;
        HostSeesMapChange(*host_);
    }
    void TearDown() override {
        std::string error;
        EXPECT_TRUE(test::LoadXkbLayout(witness_.display(), "us", error)) << error;
    }
    // What the witness sees printed on `keycode` without modifiers.
    KeySym Printed(KeyCode keycode) const {
        return XkbKeycodeToKeysym(witness_.display(), keycode, 0, 0);
    }
    void ExpectSentOn(uint8_t vk, KeyCode keycode) {
        host_->keybd_event(vk, 0, 0, 0);
        EXPECT_TRUE(witness_.KeyDown(keycode))
            << int(vk) << " not sent on keycode " << int(keycode);
        host_->keybd_event(vk, 0, kKeyEventKeyUp, 0);
        EXPECT_FALSE(witness_.AnyKeyDown()) << int(vk);
    }
};

TEST_F(LinuxHostLayouts, KeysCapturedByPlaceAreSentAtThatPlace) {
    struct Case {
        const char* layout;
        uint8_t vk;
        KeyCode keycode; // evdev, the keycodes of this server
        KeySym printed;  // what the layout prints there, to show the map really changed
    };
    const Case cases[] = {
        // German: "-" is where US has "/", and the keysym slash is Shift+7.
        {"de", 191, 61, XK_minus},
        {"de", 189, 20, XK_ssharp},
        {"de", 186, 47, XK_odiaeresis},
        {"de", 219, 34, XK_udiaeresis},
        {"de", 187, 21, XK_dead_acute},
        {"de", 55, 16, XK_7},
        {"de", 89, 52, XK_y}, // letters go by their keysym: Y and Z trade places
        {"de", 90, 29, XK_z},
        {"de", 116, 71, XK_F5},
        // Russian alone: no key has a Latin letter, so letters go by place.
        {"ru", 65, 38, XK_Cyrillic_ef},
        {"ru", 81, 24, XK_Cyrillic_shorti},
        {"ru", 77, 58, XK_Cyrillic_softsign},
        {"ru", 188, 59, XK_Cyrillic_be},
        {"ru", 191, 61, XK_period},
        {"ru", 192, 49, XK_Cyrillic_io},
        {"ru", 49, 10, XK_1},
        {"ru", 16, 50, XK_Shift_L},
        // French: letters by keysym (A is where US has Q), digits by place under & é " ...
        {"fr", 65, 24, XK_a},
        {"fr", 81, 38, XK_q},
        {"fr", 49, 10, XK_ampersand},
        {"fr", 77, 47, XK_m},
        {"us", 191, 61, XK_slash},
        {"us", 65, 38, XK_a},
    };
    std::string loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " code " + std::to_string(c.vk));
        if (loaded != c.layout) {
            Load(c.layout);
            loaded = c.layout;
        }
        EXPECT_EQ(Printed(c.keycode), c.printed);
        ExpectSentOn(c.vk, c.keycode);
        // And capture, from what the key prints there, gives the code back.
        EXPECT_EQ(VirtualKeyFromKeyEvent(uint32_t(c.printed), c.keycode), c.vk);
    }
}

// The place table's key names are those of the server's own map, at the keycodes the table
// gives for capture.
TEST_F(LinuxHostLayouts, PlacesNameTheServersKeys) {
    XkbDescPtr xkb = XkbGetMap(witness_.display(), 0, XkbUseCoreKbd);
    ASSERT_NE(xkb, nullptr);
    ASSERT_EQ(XkbGetNames(witness_.display(), XkbKeyNamesMask, xkb), Success);
    for (const KeyPlace& p : KeyPlaces()) {
        const std::string name(xkb->names->keys[p.keycode].name,
                               strnlen(xkb->names->keys[p.keycode].name, XkbKeyNameLength));
        EXPECT_EQ(name, p.name) << int(p.keycode);
    }
    XkbFreeKeyboard(xkb, 0, True);
}

// A key held across a layout switch comes up where it went down.
TEST_F(LinuxHostLayouts, AKeyHeldAcrossALayoutSwitchIsReleasedWhereItWentDown) {
    Load("fr");
    host_->keybd_event(65, 0, 0, 0);
    ASSERT_TRUE(witness_.KeyDown(24));
    Load("ru");
    host_->keybd_event(65, 0, kKeyEventKeyUp, 0);
    EXPECT_FALSE(witness_.AnyKeyDown());
    // Pressed again, it goes by place now.
    ExpectSentOn(65, 38);
}

} // namespace
} // namespace quillom
