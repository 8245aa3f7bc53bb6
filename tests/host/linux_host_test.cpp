// The Linux host against a real X server (a private Xvfb) and SDL's virtual joysticks. The
// server is the witness: the test reads keys, buttons, the pointer and window properties
// through its own connection, never through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "host/linux/linux_host.h"
#include "host/linux/vk_keysym.h"
#include "host/platform_host.h"
#include "xvfb_server.h"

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
    XvfbServer server_;
};

[[maybe_unused]] ::testing::Environment* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::unique_ptr<Host> OpenHost(const LinuxHostOptions& options = {}) {
    std::string error;
    std::unique_ptr<Host> host = OpenLinuxHost(error, options);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// The test's own connection to the server. Requests on two connections are not ordered, so
// before it looks, the witness waits until the server has handled all that the host sent: a
// round trip on the host's connection (GetCursorPos) does that.
class Witness {
public:
    explicit Witness(Host* host = nullptr) : display_(XOpenDisplay(nullptr)), host_(host) {}
    ~Witness() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    void Follow(Host* host) { host_ = host; }

    void Settle() const {
        if (host_ != nullptr) {
            Point p;
            host_->GetCursorPos(p);
        }
        XSync(display_, False);
    }

    std::array<char, 32> Keymap() const {
        std::array<char, 32> keys{};
        Settle();
        XQueryKeymap(display_, keys.data());
        return keys;
    }
    bool KeyDown(KeyCode keycode) const {
        return (Keymap()[keycode / 8] & (1 << (keycode % 8))) != 0;
    }
    bool AnyKeyDown() const {
        const std::array<char, 32> keys = Keymap();
        for (char byte : keys) {
            if (byte != 0) {
                return true;
            }
        }
        return false;
    }

    struct PointerState {
        int x = 0;
        int y = 0;
        unsigned mask = 0;
    };
    PointerState Pointer() const {
        Window root = None;
        Window child = None;
        int wx = 0;
        int wy = 0;
        PointerState s;
        Settle();
        XQueryPointer(display_, this->root(), &root, &child, &s.x, &s.y, &wx, &wy, &s.mask);
        return s;
    }

private:
    Display* display_;
    Host* host_;
};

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

// --- keys -------------------------------------------------------------------------------------

class LinuxHostKeys : public ::testing::Test {
protected:
    std::unique_ptr<Host> host_ = OpenHost();
    Witness witness_{host_.get()};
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

TEST_F(LinuxHostKeys, ClosingTheHostLiftsHeldKeysAndButtons) {
    host_->keybd_event(87, 0, 0, 0);
    host_->mouse_event(kMouseEventLeftDown, 0, 0, 0, 0);
    host_->mouse_event(kMouseEventRightDown, 0, 0, 0, 0);
    ASSERT_TRUE(witness_.KeyDown(25));
    ASSERT_EQ(witness_.Pointer().mask & (Button1Mask | Button3Mask), Button1Mask | Button3Mask);
    witness_.Follow(nullptr);
    host_.reset(); // closes with a round trip: all it sent has been handled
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
        const Witness::PointerState s = witness_.Pointer();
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
    const Witness::PointerState at = witness_.Pointer();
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
    Witness witness(host.get());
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
        const Witness::PointerState s = witness.Pointer();
        EXPECT_EQ(s.x, x) << dx << "," << dy;
        EXPECT_EQ(s.y, y) << dx << "," << dy;
    }
    // At the edge the cursor stops, as a mouse's would.
    host->mouse_event(kMouseEventMove, 100000, -100000, 0, 0);
    const Witness::PointerState s = witness.Pointer();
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
    Witness witness_{host_.get()};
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
    VirtualPad(int axes, int buttons, int hats) {
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index >= 0) {
            joystick_ = SDL_JoystickOpen(index);
            instance_ = SDL_JoystickInstanceID(joystick_);
        }
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Detach() {
        if (joystick_ == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

    void Axis(int k, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, k, v); }
    void Button(int k, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, k, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Hat(Uint8 v) { SDL_JoystickSetVirtualHat(joystick_, 0, v); }

private:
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

} // namespace
} // namespace quillom
