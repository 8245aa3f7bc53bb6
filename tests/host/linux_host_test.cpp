// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux host against a real X server (a private Xvfb) and SDL's virtual joysticks. The
// server is the witness: the test reads keys, buttons, the pointer and window properties
// through its own connection, never through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "engine/engine.h"
#include "engine/mapper_state.h"
#include "engine/sample.h"
#include "host/linux/linux_host.h"
#include "host/platform_host.h"
#include "host/recorded_host.h"
#include "keys/vk_keysym.h"
#include "x_witness.h"
#include "xkb_layout.h"
#include "xvfb_server.h"

// The device nodes the tests give their virtual pads, which have none: SDL_JoystickPath answers
// with them, as SDL answers with a real pad's evdev or hidraw node. Defined in the test program,
// it is the one the host's code calls.
std::map<SDL_Joystick*, std::string>& FakeNodes() {
    static std::map<SDL_Joystick*, std::string> nodes;
    return nodes;
}

extern "C" const char* SDL_JoystickPath(SDL_Joystick* joystick) {
    if (const auto it = FakeNodes().find(joystick); it != FakeNodes().end()) {
        return it->second.c_str();
    }
    using Real = const char* (*)(SDL_Joystick*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_JoystickPath"));
    return real != nullptr ? real(joystick) : nullptr;
}

namespace quillom {
namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr const char* kGameTitle = "暗黑破壞神III";

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server_.Start(
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", error))
            << error;
    }
    void TearDown() override {
        // The process is done with SDL: let it release what it keeps for the whole process,
        // so that the leak checker sees only our leaks.
        SDL_Quit();
        server_.Stop();
    }

private:
    test::XvfbServer server_;
};

[[maybe_unused]] ::testing::Environment* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::unique_ptr<Host> OpenHost(const LinuxHostOptions& options = {}) {
    std::string error;
    std::unique_ptr<Host> host = OpenLinuxHost(error, options);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// --- no display -------------------------------------------------------------------------------

TEST(LinuxHostOpen, NoDisplayGivesAReasonNotACrash) {
    std::string error;
    LinuxHostOptions options;
    options.display = ":32765";
    EXPECT_EQ(OpenLinuxHost(error, options), nullptr);
    EXPECT_NE(error.find("\":32765\""), std::string::npos) << error;

    const std::string saved = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    error.clear();
    EXPECT_EQ(OpenLinuxHost(error), nullptr);
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;

    // The platform's factory says the same on standard error and gives no host.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CreatePlatformHost(), nullptr);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("DISPLAY is not set"), std::string::npos) << printed;
    setenv("DISPLAY", saved.c_str(), 1);

    std::unique_ptr<Host> host = CreatePlatformHost();
    ASSERT_NE(host, nullptr);
    Rect r;
    EXPECT_TRUE(host->GetClipCursor(r));
    EXPECT_EQ(r.right, kScreenWidth);
}

// --- a lost server ----------------------------------------------------------------------------

void SayLastWords() {
    std::fputs("last words\n", stderr);
}

// The X server gone under a connection of the process: the program's last words run, then the
// process ends with status 1, never returning into Xlib (whose default handler would exit
// without them).
TEST(LinuxHostLostServer, LastWordsThenStatusOne) {
    // A forked child (gtest's "fast" style): re-run from the start, it would start the suite's
    // own Xvfb again and leave it holding the death test's pipe.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            test::XvfbServer doomed;
            std::string error;
            if (!doomed.Start("320x240x24", error)) {
                std::exit(3);
            }
            Display* display = XOpenDisplay(doomed.Display().c_str());
            if (display == nullptr) {
                std::exit(4);
            }
            EndOnLostXConnection(SayLastWords);
            doomed.Stop();
            XSync(display, False);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        "connection to the X display \":[0-9]+\" is lost\nlast words");
}

// --- keys -------------------------------------------------------------------------------------

class LinuxHostKeys : public ::testing::Test {
protected:
    std::unique_ptr<Host> host_ = OpenHost();
    test::XWitness witness_{host_.get()};
};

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

void BindKeysym(Display* d, KeyCode keycode, KeySym keysym) {
    XChangeKeyboardMapping(d, keycode, 1, &keysym, 1);
    XSync(d, False);
}

TEST_F(LinuxHostKeys, FollowsKeymapChangesAndReleasesTheKeyItPressed) {
    Display* d = witness_.display();
    const KeyCode spare = SpareKeycode(d);
    ASSERT_NE(spare, 0);
    const KeySym print = KeysymFromVirtualKey(42);

    host_->keybd_event(42, 0, 0, 0); // the host has read the keymap; 42 has no key yet
    EXPECT_FALSE(witness_.AnyKeyDown());

    BindKeysym(d, spare, print);
    host_->keybd_event(42, 0, 0, 0);
    EXPECT_TRUE(witness_.KeyDown(spare));

    // The key is taken away while held: the release still lifts the key that went down.
    BindKeysym(d, spare, NoSymbol);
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
    BindKeysym(d, spare, KeysymFromVirtualKey(42));
    recorded.keybd_event(42, 0, 0, 0);
    BindKeysym(d, spare, NoSymbol);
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

// --- the cursor and mouse buttons -------------------------------------------------------------

TEST_F(LinuxHostKeys, CursorPlacementAndReading) {
    struct Case {
        int32_t x, y;
        int want_x, want_y;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {640, 512, 640, 512},
        {kScreenWidth - 1, kScreenHeight - 1, kScreenWidth - 1, kScreenHeight - 1},
        {5000, -7, kScreenWidth - 1, 0},
        // Beyond what X coordinates can carry: still the nearest edge, not a wrapped value.
        {70000, -70000, kScreenWidth - 1, 0},
        {-2147483647, 2147483647, 0, kScreenHeight - 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(host_->SetCursorPos(c.x, c.y));
        const test::XWitness::PointerState s = witness_.Pointer();
        EXPECT_EQ(s.x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(s.y, c.want_y) << c.x << "," << c.y;
    }
    XWarpPointer(witness_.display(), None, witness_.root(), 0, 0, 0, 0, 321, 123);
    XSync(witness_.display(), False);
    Point p;
    ASSERT_TRUE(host_->GetCursorPos(p));
    EXPECT_EQ(p.x, 321);
    EXPECT_EQ(p.y, 123);

    Rect r;
    ASSERT_TRUE(host_->GetClipCursor(r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, kScreenWidth);
    EXPECT_EQ(r.bottom, kScreenHeight);
}

TEST_F(LinuxHostKeys, ButtonMasksFollowDownAndUp) {
    struct Step {
        uint32_t flags;
        unsigned mask;
    };
    const Step steps[] = {
        {kMouseEventLeftDown, Button1Mask},  {kMouseEventRightDown, Button1Mask | Button3Mask},
        {kMouseEventLeftUp, Button3Mask},    {kMouseEventRightUp, 0},
        {kMouseEventRightDown, Button3Mask}, {kMouseEventRightUp, 0},
    };
    host_->SetCursorPos(200, 200);
    for (const Step& s : steps) {
        host_->mouse_event(s.flags, 0, 0, 0, 0);
        EXPECT_EQ(witness_.Pointer().mask & (Button1Mask | Button2Mask | Button3Mask), s.mask)
            << s.flags;
    }
    const test::XWitness::PointerState at = witness_.Pointer();
    EXPECT_EQ(at.x, 200);
    EXPECT_EQ(at.y, 200);
}

// Relative moves, both ways the host can send them, land exactly (dx, dy) away. The server's
// acceleration is left at its default (2x beyond 4 pixels), which would show.
class LinuxHostMoves : public ::testing::TestWithParam<bool> {};

TEST_P(LinuxHostMoves, RelativeMovesArriveUnscaled) {
    LinuxHostOptions options;
    options.relative_motion = GetParam();
    std::unique_ptr<Host> host = OpenHost(options);
    test::XWitness witness(host.get());
    int num = 0;
    int den = 0;
    int threshold = 0;
    XGetPointerControl(witness.display(), &num, &den, &threshold);
    ASSERT_GT(num, den);

    host->SetCursorPos(640, 512);
    int x = 640;
    int y = 512;
    const std::pair<int, int> moves[] = {{1, 0},   {0, -1},  {50, -30}, {-200, 150}, {7, 7},
                                         {120, 0}, {120, 0}, {120, 0},  {-3, 90},    {0, 0}};
    for (const auto& [dx, dy] : moves) {
        host->mouse_event(kMouseEventMove, dx, dy, 0, 0);
        x += dx;
        y += dy;
        const test::XWitness::PointerState s = witness.Pointer();
        EXPECT_EQ(s.x, x) << dx << "," << dy;
        EXPECT_EQ(s.y, y) << dx << "," << dy;
    }
    // At the edge the cursor stops, as a mouse's would.
    host->mouse_event(kMouseEventMove, 100000, -100000, 0, 0);
    const test::XWitness::PointerState s = witness.Pointer();
    EXPECT_EQ(s.x, kScreenWidth - 1);
    EXPECT_EQ(s.y, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, LinuxHostMoves, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RelativeMotion" : "AbsoluteFromCursor";
                         });

// --- the foreground title ---------------------------------------------------------------------

class LinuxHostTitle : public ::testing::Test {
protected:
    LinuxHostTitle() {
        Display* d = witness_.display();
        net_active_window_ = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        net_wm_name_ = XInternAtom(d, "_NET_WM_NAME", False);
        utf8_string_ = XInternAtom(d, "UTF8_STRING", False);
    }
    ~LinuxHostTitle() override {
        Display* d = witness_.display();
        XDeleteProperty(d, witness_.root(), net_active_window_);
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        for (Window w : windows_) {
            XDestroyWindow(d, w);
        }
        XSync(d, False);
    }

    Window MakeWindow(Window parent = None) {
        Display* d = witness_.display();
        const Window w = XCreateSimpleWindow(d, parent == None ? witness_.root() : parent, 10, 10,
                                             100, 100, 0, 0, 0);
        XMapWindow(d, w);
        XSync(d, False);
        if (parent == None) {
            windows_.push_back(w);
        }
        return w;
    }
    void SetNetWmName(Window w, const std::string& title) {
        XChangeProperty(witness_.display(), w, net_wm_name_, utf8_string_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XSync(witness_.display(), False);
    }
    void SetWmName(Window w, const std::string& latin1) {
        XChangeProperty(witness_.display(), w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
        XSync(witness_.display(), False);
    }
    // Xvfb runs no window manager, so the test plays its part.
    void SetActive(Window w) {
        const unsigned long id = w;
        XChangeProperty(witness_.display(), witness_.root(), net_active_window_, XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
        XSync(witness_.display(), False);
    }
    void Focus(Window w) {
        XSetInputFocus(witness_.display(), w, RevertToPointerRoot, CurrentTime);
        XSync(witness_.display(), False);
    }

    std::unique_ptr<Host> host_ = OpenHost();
    test::XWitness witness_{host_.get()};
    Atom net_active_window_ = None;
    Atom net_wm_name_ = None;
    Atom utf8_string_ = None;
    std::vector<Window> windows_;
};

TEST_F(LinuxHostTitle, ActiveWindowsTitleInUtf8) {
    EXPECT_EQ(host_->ForegroundTitle(), "");
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    SetWmName(game, "Diablo III"); // _NET_WM_NAME wins over the legacy name
    const Window other = MakeWindow();
    SetNetWmName(other, "Terminal");
    Focus(other); // the window manager's word comes first

    SetActive(game);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    SetActive(other);
    EXPECT_EQ(host_->ForegroundTitle(), "Terminal");

    const Window legacy = MakeWindow();
    SetWmName(legacy, "Caf\xe9"); // ISO 8859-1
    SetActive(legacy);
    EXPECT_EQ(host_->ForegroundTitle(), "Caf\xc3\xa9");

    SetActive(MakeWindow()); // no title at all
    EXPECT_EQ(host_->ForegroundTitle(), "");
}

TEST_F(LinuxHostTitle, WithoutAWindowManagerTheFocusWindowAndItsParents) {
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    const Window inner = MakeWindow(game);
    Focus(inner);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    Focus(game);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    Focus(PointerRoot);
    EXPECT_EQ(host_->ForegroundTitle(), "");
    Focus(None);
    EXPECT_EQ(host_->ForegroundTitle(), "");
}

TEST_F(LinuxHostTitle, AnActiveWindowThatIsGoneFallsBackWithoutKillingTheProcess) {
    const Window gone =
        XCreateSimpleWindow(witness_.display(), witness_.root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(witness_.display(), gone);
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    Focus(game);
    SetActive(gone);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    SetActive(0x1FFFFFFF);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    // The host still works after the errors.
    host_->keybd_event(65, 0, 0, 0);
    EXPECT_TRUE(witness_.KeyDown(38));
    host_->keybd_event(65, 0, kKeyEventKeyUp, 0);
}

// --- pads -------------------------------------------------------------------------------------

// A pad made by SDL's virtual joystick driver, held open by the test to set its controls.
class VirtualPad {
public:
    // A pad SDL does not know, with its controls in the driver's order. (A virtual pad of the
    // game-controller type is mapped by SDL from its own description, and would be read in the
    // standard layout.)
    VirtualPad(int axes, int buttons, int hats) {
        Open(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats));
    }
    explicit VirtualPad(const SDL_VirtualJoystickDesc& desc) {
        Open(SDL_JoystickAttachVirtualEx(&desc));
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Detach() {
        if (joystick_ == nullptr) {
            return;
        }
        FakeNodes().erase(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        if (const int index = Index(); index >= 0) {
            SDL_JoystickDetachVirtual(index);
        }
    }

    // The device index SDL lists the pad at now.
    int Index() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
                return i;
            }
        }
        return -1;
    }

    SDL_Joystick* Joystick() const { return joystick_; }
    void Axis(int k, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, k, v); }
    void Button(int k, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, k, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Hat(Uint8 v) { SDL_JoystickSetVirtualHat(joystick_, 0, v); }

private:
    void Open(int index) {
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index >= 0) {
            joystick_ = SDL_JoystickOpen(index);
            instance_ = SDL_JoystickInstanceID(joystick_);
        }
    }

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

class LinuxHostPads : public ::testing::Test {
protected:
    void SetUp() override {
        // Only virtual pads: no scanning of HID devices.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        sdl_ = true;
        if (SDL_NumJoysticks() > 0) {
            GTEST_SKIP() << "a real pad is attached; these tests need ids 0..3 to themselves";
        }
        host_ = OpenHost();
    }
    void TearDown() override {
        host_.reset();
        pads_.clear();
        if (sdl_) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    }

    VirtualPad& Attach(int axes = 6, int buttons = 32, int hats = 1) {
        pads_.push_back(std::make_unique<VirtualPad>(axes, buttons, hats));
        return *pads_.back();
    }

    static JoyInfoEx FreshSample() {
        JoyInfoEx info;
        std::memset(static_cast<void*>(&info), 0xA5, sizeof info);
        info.dwSize = kSampleSize;
        info.dwFlags = kJoyReturnAll;
        return info;
    }

    bool sdl_ = false;
    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<VirtualPad>> pads_;
};

TEST_F(LinuxHostPads, RecordFollowsAxesButtonsAndHat) {
    VirtualPad& pad = Attach();
    struct Case {
        std::array<Sint16, 6> axes;
        std::vector<int> buttons; // 1..32
        Uint8 hat;
        std::array<uint32_t, 6> want_axes;
        uint32_t want_buttons;
        uint32_t want_count;
        uint32_t want_pov;
    };
    const std::array<Sint16, 6> rest = {0, 0, 0, 0, 0, 0};
    const std::array<uint32_t, 6> rest_rec = {32768, 32768, 32768, 32768, 32768, 32768};
    const Case cases[] = {
        {rest, {}, SDL_HAT_CENTERED, rest_rec, 0, 0, 65535},
        {{-32768, 32767, -1, 1, 12345, -20000},
         {},
         SDL_HAT_CENTERED,
         {0, 65535, 32767, 32769, 45113, 12768},
         0,
         0,
         65535},
        {rest, {1}, SDL_HAT_CENTERED, rest_rec, 0x1, 1, 65535},
        {rest, {32}, SDL_HAT_CENTERED, rest_rec, 0x80000000u, 1, 65535},
        {rest, {1, 3, 9, 32}, SDL_HAT_CENTERED, rest_rec, 0x80000105u, 4, 65535},
        {rest, {}, SDL_HAT_UP, rest_rec, 0, 0, 0},
        {rest, {}, SDL_HAT_RIGHTUP, rest_rec, 0, 0, 4500},
        {rest, {}, SDL_HAT_RIGHT, rest_rec, 0, 0, 9000},
        {rest, {}, SDL_HAT_RIGHTDOWN, rest_rec, 0, 0, 13500},
        {rest, {}, SDL_HAT_DOWN, rest_rec, 0, 0, 18000},
        {rest, {}, SDL_HAT_LEFTDOWN, rest_rec, 0, 0, 22500},
        {rest, {}, SDL_HAT_LEFT, rest_rec, 0, 0, 27000},
        {rest, {}, SDL_HAT_LEFTUP, rest_rec, 0, 0, 31500},
        {rest, {}, SDL_HAT_UP | SDL_HAT_DOWN, rest_rec, 0, 0, 65535},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            pad.Axis(k, c.axes[k]);
        }
        for (int b = 1; b <= 32; ++b) {
            pad.Button(b - 1, std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end());
        }
        pad.Hat(c.hat);
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError) << "case " << n;
        const uint32_t got[] = {info.dwXpos, info.dwYpos, info.dwZpos,
                                info.dwRpos, info.dwUpos, info.dwVpos};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(got[k], c.want_axes[k]) << "case " << n << " axis " << k;
        }
        EXPECT_EQ(info.dwButtons, c.want_buttons) << "case " << n;
        EXPECT_EQ(info.dwButtonNumber, c.want_count) << "case " << n;
        EXPECT_EQ(info.dwPOV, c.want_pov) << "case " << n;
        // The caller's announcement and the room after the record are the caller's.
        EXPECT_EQ(info.dwSize, kSampleSize);
        EXPECT_EQ(info.dwFlags, kJoyReturnAll);
        EXPECT_EQ(info.room[0], 0xA5A5A5A5u);
        ++n;
    }
    // Every button at once.
    for (int b = 0; b < 32; ++b) {
        pad.Button(b, true);
    }
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 0xFFFFFFFFu);
    EXPECT_EQ(info.dwButtonNumber, 32u);
}

// A FIFO standing in for a pad's device node, with the test holding its write end, as the
// kernel does while the pad is there.
class FakeNode {
public:
    explicit FakeNode(const VirtualPad& pad, const char* name) {
        path_ = ::testing::TempDir() + name + std::to_string(::getpid());
        ::unlink(path_.c_str());
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        writer_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        FakeNodes()[pad.Joystick()] = path_;
    }
    ~FakeNode() {
        Hangup();
        ::unlink(path_.c_str());
    }
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;

    // The pad reports.
    void Report() { EXPECT_EQ(::write(writer_, "r", 1), 1); }
    // The pad is gone: the node's last writer closes.
    void Hangup() {
        if (writer_ >= 0) {
            ::close(writer_);
            writer_ = -1;
        }
    }
    ino_t Inode() const {
        struct stat st {};
        ::stat(path_.c_str(), &st);
        return st.st_ino;
    }

private:
    std::string path_;
    int writer_ = -1;
};

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

ino_t InodeOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return st.st_ino;
}

TEST_F(LinuxHostPads, APadsNodeWakesUntilItEnds) {
    VirtualPad& pad = Attach();
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    // SDL's virtual pads have no node: they are polled.
    EXPECT_EQ(host_->PadWakeDescriptor(0), -1);
    EXPECT_FALSE(host_->DrainPadWake(0));

    FakeNode node(pad, "pad-node-");
    const int fd = host_->PadWakeDescriptor(0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(host_->PadWakeDescriptor(0), fd) << "opened again";
    EXPECT_EQ(InodeOf(fd), node.Inode());
    EXPECT_EQ(host_->PadWakeDescriptor(1), -1) << "no pad there";
    EXPECT_FALSE(Readable(fd));
    // Each report wakes whoever waits on it, and the drain reads it all away.
    node.Report();
    node.Report();
    EXPECT_TRUE(Readable(fd));
    EXPECT_TRUE(host_->DrainPadWake(0));
    EXPECT_FALSE(Readable(fd));
    // The end of the node wakes too; the drain tells, and the node is closed.
    node.Hangup();
    EXPECT_TRUE(Readable(fd));
    EXPECT_FALSE(host_->DrainPadWake(0));
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open";
}

TEST_F(LinuxHostPads, AnotherPadAtTheIdGetsItsOwnNode) {
    VirtualPad& first = Attach();
    FakeNode first_node(first, "first-node-");
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    ASSERT_GE(host_->PadWakeDescriptor(0), 0);

    first.Detach();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyErrUnplugged);
    EXPECT_FALSE(host_->DrainPadWake(0)) << "the old pad's node is kept";
    VirtualPad& second = Attach();
    FakeNode second_node(second, "second-node-");
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    const int fd = host_->PadWakeDescriptor(0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(InodeOf(fd), second_node.Inode());
}

TEST_F(LinuxHostPads, SmallAndLargePads) {
    // Two axes, four buttons, no hat: the missing axes rest at 32767, the POV is centred.
    VirtualPad& small = Attach(2, 4, 0);
    // Forty buttons: the ones past 32 are not in the record.
    VirtualPad& large = Attach(6, 40, 1);
    small.Axis(0, 100);
    small.Axis(1, -100);
    small.Button(3, true);
    large.Button(31, true);
    large.Button(32, true);
    large.Button(39, true);

    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwXpos, 32868u);
    EXPECT_EQ(info.dwYpos, 32668u);
    for (uint32_t v : {info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos}) {
        EXPECT_EQ(v, 32767u);
    }
    EXPECT_EQ(info.dwButtons, 0x8u);
    EXPECT_EQ(info.dwButtonNumber, 1u);
    EXPECT_EQ(info.dwPOV, 65535u);

    info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(1, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 0x80000000u);
    EXPECT_EQ(info.dwButtonNumber, 1u);
}

// Tags each attached pad by its X axis, so that an id can be traced to a pad.
class PadIds : public LinuxHostPads {
protected:
    VirtualPad& AttachTagged(Sint16 tag) {
        VirtualPad& pad = Attach();
        pad.Axis(0, tag);
        return pad;
    }
    // For ids 0..5: the tag of the pad answering there, or -1 for "unplugged" (167).
    std::array<int, 6> Ids() {
        std::array<int, 6> ids{};
        for (uint32_t id = 0; id < ids.size(); ++id) {
            JoyInfoEx info = FreshSample();
            const uint32_t ex = host_->joyGetPosEx(id, info);
            JoyInfo basic;
            const uint32_t plain = host_->joyGetPos(id, basic);
            EXPECT_EQ(ex, plain) << id;
            EXPECT_TRUE(ex == kJoyNoError || ex == kJoyErrUnplugged) << ex;
            if (ex == kJoyNoError) {
                ids[id] = int(info.dwXpos) - 32768;
                EXPECT_EQ(basic.wXpos, info.dwXpos);
            } else {
                ids[id] = -1;
                // An unanswered read leaves the record as it was.
                const JoyInfoEx untouched = FreshSample();
                EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
            }
        }
        return ids;
    }
};

TEST_F(PadIds, AttachDetachAndReattach) {
    using Ids = std::array<int, 6>;
    EXPECT_EQ(this->Ids(), (Ids{-1, -1, -1, -1, -1, -1}));
    VirtualPad& a = AttachTagged(10);
    EXPECT_EQ(this->Ids(), (Ids{10, -1, -1, -1, -1, -1}));
    VirtualPad& b = AttachTagged(20);
    AttachTagged(30);
    EXPECT_EQ(this->Ids(), (Ids{10, 20, 30, -1, -1, -1}));

    // Unplugged: its id answers 167, the others keep theirs.
    a.Detach();
    EXPECT_EQ(this->Ids(), (Ids{-1, 20, 30, -1, -1, -1}));
    // A newcomer takes the lowest free id.
    AttachTagged(40);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, -1, -1, -1}));
    AttachTagged(50);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, 50, -1, -1}));
    // No id above 3, ever: a fifth pad waits.
    AttachTagged(60);
    EXPECT_EQ(this->Ids(), (Ids{40, 20, 30, 50, -1, -1}));
    // ... until an id frees up.
    b.Detach();
    EXPECT_EQ(this->Ids(), (Ids{40, 60, 30, 50, -1, -1}));
}

TEST_F(PadIds, AnUnpluggedPadAnswersAgainWhenItComesBack) {
    using Ids = std::array<int, 6>;
    AttachTagged(10);
    VirtualPad& b = AttachTagged(20);
    EXPECT_EQ(this->Ids(), (Ids{10, 20, -1, -1, -1, -1}));
    b.Detach();
    // Many polls while it is away: still unplugged, nothing else moves.
    for (int i = 0; i < 50; ++i) {
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(1, info), kJoyErrUnplugged);
    }
    AttachTagged(21);
    EXPECT_EQ(this->Ids(), (Ids{10, 21, -1, -1, -1, -1}));
}

TEST_F(PadIds, PadsPresentBeforeTheHostOpensAreListed) {
    host_.reset();
    AttachTagged(10);
    AttachTagged(20);
    host_ = OpenHost();
    using Ids = std::array<int, 6>;
    EXPECT_EQ(this->Ids(), (Ids{10, 20, -1, -1, -1, -1}));
}

// --- pads in the standard layout ---------------------------------------------------------------

// A pad as SDL sees the real one: the descriptor its virtual twin is made from, and where each
// control sits among the raw buttons, axes and hat, so that a test can move one control at a
// time. SDL 2.26 maps a virtual pad of the game-controller type in one of two ways: a pad whose
// vendor and product the database knows (Microsoft's) gets the database's mapping, which names
// raw controls by number, so the twin must have the real pad's raw layout; any other gets a
// mapping made from the descriptor's button and axis masks, with the raw controls in SDL's own
// order, which is how SDL's HIDAPI drivers present a DualShock 4 or an Elite pad.
struct PadModel {
    const char* label;
    const char* name;
    Uint16 vendor = 0;
    Uint16 product = 0;
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    Uint32 button_mask = 0;
    // Added to the mapping SDL makes, for what 2.26's virtual driver leaves out of it.
    const char* extra_mapping = nullptr;
    std::map<SDL_GameControllerButton, int> raw_button;
    std::map<SDL_GameControllerAxis, int> raw_axis;
    bool dpad_on_hat = false;
};

constexpr Uint32 Bits(std::initializer_list<int> bits) {
    Uint32 mask = 0;
    for (int b : bits) {
        mask |= 1u << b;
    }
    return mask;
}

const PadModel& Xbox360() {
    // The kernel's xpad driver: the triggers are axes 2 and 5, the D-pad is the hat.
    static const PadModel model = {
        .label = "Xbox360",
        .name = "Xbox 360 Controller",
        .vendor = 0x045e,
        .product = 0x028e,
        .axes = 6,
        .buttons = 11,
        .hats = 1,
        .raw_button = {{SDL_CONTROLLER_BUTTON_A, 0},
                       {SDL_CONTROLLER_BUTTON_B, 1},
                       {SDL_CONTROLLER_BUTTON_X, 2},
                       {SDL_CONTROLLER_BUTTON_Y, 3},
                       {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
                       {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
                       {SDL_CONTROLLER_BUTTON_BACK, 6},
                       {SDL_CONTROLLER_BUTTON_START, 7},
                       {SDL_CONTROLLER_BUTTON_GUIDE, 8},
                       {SDL_CONTROLLER_BUTTON_LEFTSTICK, 9},
                       {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 10}},
        .raw_axis = {{SDL_CONTROLLER_AXIS_LEFTX, 0},
                     {SDL_CONTROLLER_AXIS_LEFTY, 1},
                     {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2},
                     {SDL_CONTROLLER_AXIS_RIGHTX, 3},
                     {SDL_CONTROLLER_AXIS_RIGHTY, 4},
                     {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 5}},
        .dpad_on_hat = true,
    };
    return model;
}

// SDL's order of buttons and axes, as its HIDAPI drivers report them.
std::map<SDL_GameControllerButton, int> SdlOrderButtons(int count) {
    std::map<SDL_GameControllerButton, int> buttons;
    for (int b = 0; b < count; ++b) {
        buttons[SDL_GameControllerButton(b)] = b;
    }
    return buttons;
}
std::map<SDL_GameControllerAxis, int> SdlOrderAxes() {
    std::map<SDL_GameControllerAxis, int> axes;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        axes[SDL_GameControllerAxis(a)] = a;
    }
    return axes;
}

const PadModel& DualShock4() {
    // SDL's HIDAPI driver: fifteen buttons in SDL's order, the touchpad's click as button 15.
    static const PadModel model = [] {
        PadModel m{.label = "DualShock4",
                   .name = "PS4 Controller",
                   .vendor = 0x054c,
                   .product = 0x09cc,
                   .axes = 6,
                   .buttons = 16,
                   .hats = 0,
                   .button_mask = Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                        SDL_CONTROLLER_BUTTON_TOUCHPAD}),
                   .extra_mapping = "touchpad:b15,",
                   .raw_button = SdlOrderButtons(15),
                   .raw_axis = SdlOrderAxes(),
                   .dpad_on_hat = false};
        m.raw_button[SDL_CONTROLLER_BUTTON_TOUCHPAD] = 15;
        return m;
    }();
    return model;
}

const PadModel& PaddlePad() {
    // A pad with the misc button and four paddles (an Elite-style pad as SDL's HIDAPI driver
    // gives it), of a maker the database does not know.
    static const PadModel model = {
        .label = "Paddles",
        .name = "Pad with paddles",
        .axes = 6,
        .buttons = 20,
        .hats = 0,
        .button_mask = Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
        .extra_mapping = nullptr,
        .raw_button = SdlOrderButtons(20),
        .raw_axis = SdlOrderAxes(),
        .dpad_on_hat = false};
    return model;
}

// The virtual twin of a model, with its triggers released as the real pad reports them.
class ModelPad {
public:
    explicit ModelPad(const PadModel& model) : model_(model) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = Uint16(model.axes);
        desc.nbuttons = Uint16(model.buttons);
        desc.nhats = Uint16(model.hats);
        desc.vendor_id = model.vendor;
        desc.product_id = model.product;
        desc.button_mask = model.button_mask;
        desc.name = model.name;
        pad_ = std::make_unique<VirtualPad>(desc);
        const int index = pad_->Index();
        if (model.extra_mapping != nullptr && index >= 0) {
            char* mapping = SDL_GameControllerMappingForDeviceIndex(index);
            EXPECT_NE(mapping, nullptr) << SDL_GetError();
            if (mapping != nullptr) {
                EXPECT_GE(SDL_GameControllerAddMapping(
                              (std::string(mapping) + "," + model.extra_mapping).c_str()),
                          0)
                    << SDL_GetError();
                SDL_free(mapping);
            }
        }
        // SDL's own view of the pad, to check that the model says what SDL does.
        sdl_view_ = index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
        EXPECT_NE(sdl_view_, nullptr) << model.label << " is no game controller to SDL";
        // At rest as the real pad: sticks centred, triggers at the bottom of their axes. (SDL
        // starts the axes it takes for triggers, the fifth and sixth, at the bottom, and those
        // are the right stick's vertical axis and a trigger on the xpad.)
        for (const auto& [axis, raw] : model.raw_axis) {
            const bool trigger =
                axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            pad_->Axis(raw, trigger ? -32768 : 0);
        }
    }
    ~ModelPad() {
        if (sdl_view_ != nullptr) {
            SDL_GameControllerClose(sdl_view_);
        }
    }
    ModelPad(const ModelPad&) = delete;
    ModelPad& operator=(const ModelPad&) = delete;

    SDL_GameController* SdlView() const { return sdl_view_; }
    bool Has(SDL_GameControllerButton b) const { return model_.raw_button.contains(b); }

    void Button(SDL_GameControllerButton b, bool down) {
        pad_->Button(model_.raw_button.at(b), down);
    }
    void Trigger(SDL_GameControllerAxis a, Sint16 raw) { pad_->Axis(model_.raw_axis.at(a), raw); }
    void Stick(SDL_GameControllerAxis a, Sint16 raw) { pad_->Axis(model_.raw_axis.at(a), raw); }
    void Dpad(Uint8 hat) {
        if (model_.dpad_on_hat) {
            pad_->Hat(hat);
            return;
        }
        Button(SDL_CONTROLLER_BUTTON_DPAD_UP, (hat & SDL_HAT_UP) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, (hat & SDL_HAT_RIGHT) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, (hat & SDL_HAT_DOWN) != 0);
        Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, (hat & SDL_HAT_LEFT) != 0);
    }

private:
    const PadModel& model_;
    std::unique_ptr<VirtualPad> pad_;
    SDL_GameController* sdl_view_ = nullptr;
};

// The record's rest in the standard layout: sticks at 32768, released triggers at 32767.
struct RecordAxes {
    uint32_t x = 32768, y = 32768, z = 32768, r = 32768, u = 32767, v = 32767;
    friend bool operator==(const RecordAxes&, const RecordAxes&) = default;
};

RecordAxes AxesOf(const JoyInfoEx& info) {
    return {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
}

std::ostream& operator<<(std::ostream& os, const RecordAxes& a) {
    return os << "X " << a.x << " Y " << a.y << " Z " << a.z << " R " << a.r << " U " << a.u
              << " V " << a.v;
}

// Record buttons and the control each stands for; 7 and 8 are the triggers.
struct ButtonRow {
    uint32_t record_button;
    SDL_GameControllerButton control;
};
constexpr ButtonRow kButtonRows[] = {
    {1, SDL_CONTROLLER_BUTTON_Y},
    {2, SDL_CONTROLLER_BUTTON_B},
    {3, SDL_CONTROLLER_BUTTON_A},
    {4, SDL_CONTROLLER_BUTTON_X},
    {5, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {6, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {9, SDL_CONTROLLER_BUTTON_BACK},
    {10, SDL_CONTROLLER_BUTTON_START},
    {11, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {12, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {13, SDL_CONTROLLER_BUTTON_GUIDE},
    {14, SDL_CONTROLLER_BUTTON_MISC1},
    {15, SDL_CONTROLLER_BUTTON_PADDLE1},
    {16, SDL_CONTROLLER_BUTTON_PADDLE2},
    {17, SDL_CONTROLLER_BUTTON_PADDLE3},
    {18, SDL_CONTROLLER_BUTTON_PADDLE4},
    {19, SDL_CONTROLLER_BUTTON_TOUCHPAD},
};

const PadModel* const kModels[] = {&Xbox360(), &DualShock4(), &PaddlePad()};

TEST(StandardLayoutModels, BetweenThemEveryButtonRowIsOnSomePad) {
    for (const ButtonRow& row : kButtonRows) {
        EXPECT_TRUE(
            std::any_of(std::begin(kModels), std::end(kModels),
                        [&](const PadModel* m) { return m->raw_button.contains(row.control); }))
            << "button " << row.record_button;
    }
}

class StandardLayout : public LinuxHostPads, public ::testing::WithParamInterface<const PadModel*> {
protected:
    void SetUp() override {
        LinuxHostPads::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        pad_ = std::make_unique<ModelPad>(*GetParam());
    }
    void TearDown() override {
        pad_.reset();
        LinuxHostPads::TearDown();
    }
    JoyInfoEx Read() {
        JoyInfoEx info = FreshSample();
        EXPECT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
        return info;
    }
    std::unique_ptr<ModelPad> pad_;
};

TEST_P(StandardLayout, SdlMapsTheTwinAsTheModelSays) {
    const PadModel& model = *GetParam();
    SDL_GameController* view = pad_->SdlView();
    ASSERT_NE(view, nullptr);
    for (const auto& [control, raw] : model.raw_button) {
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(view, control);
        EXPECT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_BUTTON) << control;
        EXPECT_EQ(bind.value.button, raw) << control;
    }
    for (const auto& [control, raw] : model.raw_axis) {
        const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(view, control);
        EXPECT_EQ(bind.bindType, SDL_CONTROLLER_BINDTYPE_AXIS) << control;
        EXPECT_EQ(bind.value.axis, raw) << control;
    }
    if (model.dpad_on_hat) {
        const SDL_GameControllerButtonBind up =
            SDL_GameControllerGetBindForButton(view, SDL_CONTROLLER_BUTTON_DPAD_UP);
        EXPECT_EQ(up.bindType, SDL_CONTROLLER_BINDTYPE_HAT);
    }
}

TEST_P(StandardLayout, AtRestTheSticksAreCentredAndTheTriggersAtTheirRest) {
    const JoyInfoEx info = Read();
    EXPECT_EQ(AxesOf(info), RecordAxes{});
    EXPECT_EQ(info.dwButtons, 0u);
    EXPECT_EQ(info.dwButtonNumber, 0u);
    EXPECT_EQ(info.dwPOV, 65535u);
    EXPECT_EQ(info.dwSize, kSampleSize);
    EXPECT_EQ(info.room[0], 0xA5A5A5A5u);
    // The engine takes the pad for an analog one.
    EXPECT_TRUE(AxesLookAnalog(info));
    JoyInfo basic;
    ASSERT_EQ(host_->joyGetPos(0, basic), kJoyNoError);
    EXPECT_EQ(basic.wXpos, info.dwXpos);
    EXPECT_EQ(basic.wZpos, info.dwZpos);
}

TEST_P(StandardLayout, EachButtonAloneLightsItsRecordButton) {
    int tested = 0;
    for (const ButtonRow& row : kButtonRows) {
        if (!pad_->Has(row.control)) {
            continue;
        }
        pad_->Button(row.control, true);
        JoyInfoEx info = Read();
        EXPECT_EQ(info.dwButtons, 1u << (row.record_button - 1)) << "button " << row.record_button;
        EXPECT_EQ(info.dwButtonNumber, 1u);
        EXPECT_EQ(AxesOf(info), RecordAxes{}) << "button " << row.record_button;
        EXPECT_EQ(info.dwPOV, 65535u);
        JoyInfo basic;
        ASSERT_EQ(host_->joyGetPos(0, basic), kJoyNoError);
        EXPECT_EQ(basic.wButtons, row.record_button <= 16 ? info.dwButtons : 0u);
        pad_->Button(row.control, false);
        EXPECT_EQ(Read().dwButtons, 0u);
        ++tested;
    }
    EXPECT_EQ(tested, int(std::count_if(std::begin(kButtonRows), std::end(kButtonRows),
                                        [&](const ButtonRow& r) { return pad_->Has(r.control); })));
    EXPECT_GE(tested, 11);
}

TEST_P(StandardLayout, TriggersAreUAndVAndButtonsSevenAndEightBeyondHalfWay) {
    struct Trigger {
        SDL_GameControllerAxis axis;
        uint32_t RecordAxes::*field;
        uint32_t bit;
    };
    for (const Trigger& t : {Trigger{SDL_CONTROLLER_AXIS_TRIGGERLEFT, &RecordAxes::u, 1u << 6},
                             Trigger{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &RecordAxes::v, 1u << 7}}) {
        // Raw positions from released to fully pulled; SDL's trigger value (0..32767) for each
        // is read from SDL, and the two in the middle lie either side of half way.
        const Sint16 raws[] = {-32768, -1, 1, 32767};
        const Sint16 sdl_values[] = {0, 16383, 16384, 32767};
        uint32_t previous = 0;
        for (size_t i = 0; i < std::size(raws); ++i) {
            pad_->Trigger(t.axis, raws[i]);
            const JoyInfoEx info = Read();
            ASSERT_EQ(SDL_GameControllerGetAxis(pad_->SdlView(), t.axis), sdl_values[i]);
            RecordAxes want;
            want.*(t.field) = AxesOf(info).*(t.field);
            EXPECT_EQ(AxesOf(info), want) << "only the trigger's own axis moves";
            const uint32_t reading = AxesOf(info).*(t.field);
            if (i == 0) {
                EXPECT_EQ(reading, 32767u);
            } else {
                EXPECT_GT(reading, previous);
            }
            previous = reading;
            EXPECT_EQ(info.dwButtons, sdl_values[i] > 16383 ? t.bit : 0u) << raws[i];
        }
        EXPECT_EQ(previous, 65535u);
        // Released again: exactly the rest it had, so a trigger key bound to it comes up.
        pad_->Trigger(t.axis, -32768);
        EXPECT_EQ(AxesOf(Read()), RecordAxes{});
    }
}

TEST_P(StandardLayout, SticksAreXYAndRZAndNeverShowTheDigitalModeValue) {
    struct StickAxis {
        SDL_GameControllerAxis axis;
        uint32_t RecordAxes::*field;
    };
    const StickAxis sticks[] = {{SDL_CONTROLLER_AXIS_LEFTX, &RecordAxes::x},
                                {SDL_CONTROLLER_AXIS_LEFTY, &RecordAxes::y},
                                {SDL_CONTROLLER_AXIS_RIGHTX, &RecordAxes::r},
                                {SDL_CONTROLLER_AXIS_RIGHTY, &RecordAxes::z}};
    struct Case {
        Sint16 raw;
        uint32_t want;
    };
    const Case cases[] = {{-32768, 0},    {-20000, 12768}, {-258, 32510}, {-257, 32512},
                          {-256, 32512},  {-1, 32767},     {0, 32768},    {1, 32769},
                          {20000, 52768}, {32767, 65535}};
    for (const StickAxis& s : sticks) {
        for (const Case& c : cases) {
            pad_->Stick(s.axis, c.raw);
            RecordAxes want;
            want.*(s.field) = c.want;
            EXPECT_EQ(AxesOf(Read()), want) << "axis " << s.axis << " raw " << c.raw;
        }
        pad_->Stick(s.axis, 0);
    }
}

TEST_P(StandardLayout, DpadIsThePovInHundredthsOfADegree) {
    struct Case {
        Uint8 dpad;
        uint32_t pov;
    };
    const Case cases[] = {
        {SDL_HAT_CENTERED, 65535},
        {SDL_HAT_UP, 0},
        {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},
        {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},
        {SDL_HAT_LEFT, 27000},
        {SDL_HAT_LEFTUP, 31500},
        // Opposite directions cancel out.
        {SDL_HAT_UP | SDL_HAT_DOWN, 65535},
        {SDL_HAT_LEFT | SDL_HAT_RIGHT, 65535},
        {SDL_HAT_UP | SDL_HAT_DOWN | SDL_HAT_RIGHT, 9000},
    };
    for (const Case& c : cases) {
        pad_->Dpad(c.dpad);
        const JoyInfoEx info = Read();
        EXPECT_EQ(info.dwPOV, c.pov) << int(c.dpad);
        EXPECT_EQ(info.dwButtons, 0u) << "the D-pad is no record button";
        EXPECT_EQ(AxesOf(info), RecordAxes{});
    }
}

INSTANTIATE_TEST_SUITE_P(Pads, StandardLayout, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<const PadModel*>& info) {
                             return std::string(info.param->label);
                         });

// Both left-stick axes swept together through their whole travel: were a stick's value simply
// shifted, both would read 32511 at once on the way, and the engine would take the pad for a
// digital one for that moment.
TEST_F(LinuxHostPads, AStandardPadNeverLooksDigital) {
    ModelPad pad(Xbox360());
    for (int raw = -32768; raw <= 32767; ++raw) {
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTX, Sint16(raw));
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTY, Sint16(raw));
        JoyInfoEx info = FreshSample();
        ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
        ASSERT_TRUE(AxesLookAnalog(info)) << raw;
        ASSERT_LE(std::abs(int64_t(info.dwXpos) - (raw + 32768)), 1) << raw;
    }
}

// A trigger key goes down while its trigger is pulled and up when it is released, against the
// rest taken when the pad was selected.
TEST_F(LinuxHostPads, TriggerKeysFollowAStandardPadsTriggers) {
    ModelPad pad(DualShock4());
    test::XWitness witness(host_.get());
    MapperState s;
    s.TriggerKey1 = 65; // A, keycode 38
    s.TriggerKey2 = 66; // B, keycode 56
    // What pad selection does.
    ASSERT_EQ(host_->joyGetPosEx(0, s.Sample), kJoyNoError);
    s.Trigger1Rest = int32_t(s.Sample.dwUpos);
    s.Trigger2Rest = int32_t(s.Sample.dwVpos);
    auto tick = [&] {
        ASSERT_EQ(host_->joyGetPosEx(0, s.Sample), kJoyNoError);
        SendTriggerKeys(s, *host_);
    };
    tick();
    EXPECT_FALSE(witness.AnyKeyDown());
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -30000); // a light pull
    tick();
    EXPECT_TRUE(witness.KeyDown(38));
    EXPECT_FALSE(witness.KeyDown(56));
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    tick();
    EXPECT_TRUE(witness.KeyDown(56));
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    pad.Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    tick();
    EXPECT_FALSE(witness.AnyKeyDown());
}

TEST_F(LinuxHostPads, TheRawOptionKeepsTheDriversOrderForKnownPads) {
    host_.reset();
    LinuxHostOptions options;
    options.raw_pad_layout = true;
    host_ = OpenHost(options);
    ModelPad pad(Xbox360());
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true); // the xpad's button 6
    pad.Dpad(SDL_HAT_UP);
    JoyInfoEx info = FreshSample();
    ASSERT_EQ(host_->joyGetPosEx(0, info), kJoyNoError);
    EXPECT_EQ(info.dwButtons, 1u << 6);
    EXPECT_EQ(info.dwPOV, 0u);
    // X, Y, the left trigger (released: the bottom of its axis), the right stick, the right
    // trigger.
    EXPECT_EQ(AxesOf(info), (RecordAxes{32768, 32768, 0, 32768, 32768, 0}));
}

TEST_F(LinuxHostPads, PadListNamesLayoutsAndCountsWithoutTheHost) {
    host_.reset();
    ModelPad xbox(Xbox360());
    ModelPad ds4(DualShock4());
    Attach(4, 12, 1); // a pad SDL does not know
    struct Want {
        const char* name;
        bool standard;
        int axes, buttons, hats;
    };
    const Want want[] = {{"Xbox 360 Controller", true, 6, 11, 1},
                         {"PS4 Controller", true, 6, 16, 0},
                         {"Virtual Joystick", false, 4, 12, 1}};
    for (bool raw : {false, true}) {
        LinuxHostOptions options;
        options.raw_pad_layout = raw;
        const PadList list = ListLinuxPads(options);
        for (size_t id = 0; id < std::size(want); ++id) {
            const PadListing& pad = list[id];
            EXPECT_TRUE(pad.present) << id;
            EXPECT_EQ(pad.name, want[id].name);
            EXPECT_EQ(pad.standard_layout, want[id].standard && !raw) << id;
            EXPECT_EQ(pad.axes, want[id].axes) << id;
            EXPECT_EQ(pad.buttons, want[id].buttons) << id;
            EXPECT_EQ(pad.hats, want[id].hats) << id;
        }
        EXPECT_FALSE(list[3].present);
    }
    // A host opened now numbers them the same way: the pad SDL does not know answers at 2.
    host_ = OpenHost();
    JoyInfoEx info = FreshSample();
    EXPECT_EQ(host_->joyGetPosEx(2, info), kJoyNoError);
    EXPECT_EQ(host_->joyGetPosEx(3, info), kJoyErrUnplugged);
}

} // namespace
} // namespace quillom
