// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows host against the real system: cursor placements read back from user32, key and
// mouse-button events received by a window of the test's own, the title of that window while
// it is in front, and the pad calls with no pad attached.
#include "host/windows/windows_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows_support.h"

#include <windowsx.h>

#include "game_window.h"

#include <gtest/gtest.h>

#include "host/platform_host.h"

#include <SDL.h>

namespace quillom {
namespace {

using test::GameWindow;
using test::KeyIsDown;

// One window for the whole program: under Wine each window's destruction waits two seconds
// for a window manager that a virtual display does not have. It goes with the process.
GameWindow& SharedWindow() {
    static GameWindow* const window = new GameWindow(L"Quillom test window");
    return *window;
}

// Tests whose events go to the foreground window: the shared window, in front, with an empty
// message record.
class WindowsHostWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window.messages.clear();
        ASSERT_TRUE(window.BringToFront());
    }

    GameWindow& window = SharedWindow();
    std::unique_ptr<Host> host = CreateWindowsHost();
};

// ---------------------------------------------------------------------------------------------
// Cursor

TEST(WindowsHostCursor, PlacementIsWhereUser32ReadsTheCursor) {
    const auto host = CreateWindowsHost();
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    const Point places[] = {
        {0, 0}, {10, 20}, {width / 2, height / 2}, {width - 1, height - 1}, {333, 77}};
    for (const Point& place : places) {
        SCOPED_TRACE(testing::Message() << place.x << "," << place.y);
        EXPECT_TRUE(host->SetCursorPos(place.x, place.y));
        POINT seen{};
        ASSERT_NE(::GetCursorPos(&seen), 0);
        EXPECT_EQ(seen.x, place.x);
        EXPECT_EQ(seen.y, place.y);
        Point read{-1, -1};
        ASSERT_TRUE(host->GetCursorPos(read));
        EXPECT_EQ(read.x, place.x);
        EXPECT_EQ(read.y, place.y);
    }
}

TEST(WindowsHostCursor, RelativeMoveShiftsTheCursor) {
    const auto host = CreateWindowsHost();
    // Small steps, below the system's acceleration thresholds, move by exactly their size.
    struct Step {
        int32_t dx;
        int32_t dy;
    };
    for (const Step step : {Step{3, -4}, Step{-5, 2}, Step{0, 6}, Step{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << step.dx << "," << step.dy);
        ASSERT_TRUE(host->SetCursorPos(400, 300));
        host->mouse_event(kMouseEventMove, step.dx, step.dy, 0, 0);
        Point p;
        ASSERT_TRUE(
            GameWindow::Pump([&] { return host->GetCursorPos(p) && (p.x != 400 || p.y != 300); }));
        EXPECT_EQ(p.x, 400 + step.dx);
        EXPECT_EQ(p.y, 300 + step.dy);
    }
}

TEST(WindowsHostCursor, ClipRectangleIsTheScreenOrTheConfinement) {
    const auto host = CreateWindowsHost();
    ASSERT_NE(::ClipCursor(nullptr), 0);
    Rect r;
    ASSERT_TRUE(host->GetClipCursor(r));
    EXPECT_EQ(r.left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(r.top, ::GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(r.right, r.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(r.bottom, r.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN));

    const RECT confine{50, 60, 700, 500};
    ASSERT_NE(::ClipCursor(&confine), 0);
    Rect clipped;
    const bool read = host->GetClipCursor(clipped);
    ::ClipCursor(nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(clipped.left, 50);
    EXPECT_EQ(clipped.top, 60);
    EXPECT_EQ(clipped.right, 700);
    EXPECT_EQ(clipped.bottom, 500);
}

// The program's one choice of platform picks this backend on Windows.
TEST(WindowsHostCursor, PlatformHostIsTheWindowsHost) {
    const auto host = CreatePlatformHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->SetCursorPos(321, 123));
    POINT seen{};
    ASSERT_NE(::GetCursorPos(&seen), 0);
    EXPECT_EQ(seen.x, 321);
    EXPECT_EQ(seen.y, 123);
}

// ---------------------------------------------------------------------------------------------
// Synthesized input reaches the foreground window

TEST_F(WindowsHostWindowTest, KeyEventsReachTheForegroundWindowWithTheirScanCodes) {
    // Keys of the default profile (a digit, the follow key W, Shift of ranged mode, Alt, which
    // comes as a system key, Escape, Tab), and keys whose scan code a keyboard sends behind the
    // E0 prefix beside one that shares the code without it: a game reading scan codes must see
    // the arrow, not the keypad's 4. The codes are the US keyboard's of the virtual display.
    struct Case {
        uint8_t vk;
        UINT down;
        UINT up;
        WPARAM message_vk; // what the window's messages carry: Ctrl for the right Ctrl
        int scan;
        bool extended;
    };
    const Case cases[] = {
        {'1', WM_KEYDOWN, WM_KEYUP, '1', 0x02, false},
        {'W', WM_KEYDOWN, WM_KEYUP, 'W', 0x11, false},
        {VK_SHIFT, WM_KEYDOWN, WM_KEYUP, VK_SHIFT, 0x2A, false},
        {VK_MENU, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, 0x38, false},
        {VK_ESCAPE, WM_KEYDOWN, WM_KEYUP, VK_ESCAPE, 0x01, false},
        {VK_TAB, WM_KEYDOWN, WM_KEYUP, VK_TAB, 0x0F, false},
        {VK_LEFT, WM_KEYDOWN, WM_KEYUP, VK_LEFT, 0x4B, true},
        {VK_NUMPAD4, WM_KEYDOWN, WM_KEYUP, VK_NUMPAD4, 0x4B, false},
        {VK_DELETE, WM_KEYDOWN, WM_KEYUP, VK_DELETE, 0x53, true},
        {VK_PRIOR, WM_KEYDOWN, WM_KEYUP, VK_PRIOR, 0x49, true},
        {VK_RCONTROL, WM_KEYDOWN, WM_KEYUP, VK_CONTROL, 0x1D, true},
        {VK_DIVIDE, WM_KEYDOWN, WM_KEYUP, VK_DIVIDE, 0x35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << int(c.vk));
        EXPECT_EQ(ScanOfKey(c.vk).scan, c.scan);
        EXPECT_EQ(ScanOfKey(c.vk).extended, c.extended);
        window.messages.clear();
        window.raw_keys.clear();
        ASSERT_FALSE(KeyIsDown(c.vk));

        host->keybd_event(c.vk, 0, 0, 0);
        ASSERT_TRUE(window.WaitFor(c.down, c.message_vk));
        EXPECT_TRUE(KeyIsDown(c.vk));
        host->keybd_event(c.vk, 0, kKeyEventKeyUp, 0);
        ASSERT_TRUE(window.WaitFor(c.up, c.message_vk));
        EXPECT_FALSE(KeyIsDown(c.vk));

        // The key message's lParam: scan code in bits 16-23, the extended flag in bit 24.
        for (UINT id : {c.down, c.up}) {
            const GameWindow::Message* m = window.Find(id);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ((m->l >> 16) & 0xFF, c.scan) << "message " << id;
            EXPECT_EQ(((m->l >> 24) & 1) != 0, c.extended) << "message " << id;
        }
        // Raw input, as games that read the keyboard whole see it.
        for (bool up : {false, true}) {
            const GameWindow::RawKey* raw = window.WaitForRawKey(USHORT(c.message_vk), up);
            ASSERT_NE(raw, nullptr) << (up ? "no raw key-up" : "no raw key-down");
            EXPECT_EQ(raw->make_code, c.scan);
            EXPECT_EQ((raw->flags & RI_KEY_E0) != 0, c.extended);
        }
    }
}

TEST_F(WindowsHostWindowTest, MouseButtonsGoDownAndUpWhereTheCursorStands) {
    struct Case {
        uint32_t flags;
        UINT message;
        int vk;
        bool down;
        USHORT raw; // the button's flag in the mouse's raw input
    };
    const Case cases[] = {
        {kMouseEventLeftDown, WM_LBUTTONDOWN, VK_LBUTTON, true, RI_MOUSE_LEFT_BUTTON_DOWN},
        {kMouseEventLeftUp, WM_LBUTTONUP, VK_LBUTTON, false, RI_MOUSE_LEFT_BUTTON_UP},
        {kMouseEventRightDown, WM_RBUTTONDOWN, VK_RBUTTON, true, RI_MOUSE_RIGHT_BUTTON_DOWN},
        {kMouseEventRightUp, WM_RBUTTONUP, VK_RBUTTON, false, RI_MOUSE_RIGHT_BUTTON_UP}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        // A different spot for each event, inside the window's client area.
        POINT spot{40 + 30 * n, 50 + 20 * n};
        ++n;
        POINT screen = spot;
        ASSERT_NE(::ClientToScreen(window.Handle(), &screen), 0);
        ASSERT_TRUE(host->SetCursorPos(screen.x, screen.y));
        window.messages.clear();
        window.raw_buttons.clear();

        host->mouse_event(c.flags, 0, 0, 0, 0);
        ASSERT_TRUE(GameWindow::Pump([&] { return window.Find(c.message) != nullptr; }));
        const GameWindow::Message* m = window.Find(c.message);
        EXPECT_EQ(GET_X_LPARAM(m->l), spot.x);
        EXPECT_EQ(GET_Y_LPARAM(m->l), spot.y);
        EXPECT_EQ(KeyIsDown(c.vk), c.down);
        EXPECT_TRUE(GameWindow::Pump([&] {
            return std::find(window.raw_buttons.begin(), window.raw_buttons.end(), c.raw) !=
                   window.raw_buttons.end();
        })) << "no raw input of the button";
    }
}

// ---------------------------------------------------------------------------------------------
// Foreground title

// The ANSI code page this run was started for. Wine takes it from the locale; a run whose
// locale did not take effect fails here instead of testing another code page than intended.
TEST(WindowsHostTitle, RunsInTheIntendedCodePage) {
    const char* intended = std::getenv("QUILLOM_EXPECT_ACP");
    if (intended == nullptr) {
        GTEST_SKIP() << "no code page asked for; this system's is " << ::GetACP();
    }
    EXPECT_EQ(::GetACP(), UINT(std::atoi(intended)));
}

struct TitleCase {
    const wchar_t* title;
    // What the host returns, in UTF-8, under the Western and the Simplified Chinese code page.
    const char* in_1252;
    const char* in_936;
};

TEST_F(WindowsHostWindowTest, ForegroundTitleIsTheAnsiTitleInUtf8) {
    const UINT acp = ::GetACP();
    if (acp != 1252 && acp != 936) {
        GTEST_SKIP() << "expectations are written for code pages 1252 and 936, not " << acp;
    }
    const std::wstring long_title(700, L'x');
    const std::string long_expected(700, 'x');
    // The game's title is found only where the code page holds its characters; the Western
    // one shows each of them as a question mark. "é" is in both code pages, so a title that
    // was not converted from the code page (or was converted from the wrong one) shows up.
    const TitleCase cases[] = {
        {L"Quillom", "Quillom", "Quillom"},
        {L"Café Quillom", "Café Quillom", "Café Quillom"},
        {L"暗黑破壞神III", "?????III", "暗黑破壞神III"},
        {L"[1] 暗黑破壞神III - 战网", "[1] ?????III - ??", "[1] 暗黑破壞神III - 战网"},
        {L"", "", ""},
        {long_title.c_str(), long_expected.c_str(), long_expected.c_str()},
    };
    for (const TitleCase& c : cases) {
        const std::string expected = acp == 1252 ? c.in_1252 : c.in_936;
        SCOPED_TRACE(expected);
        ASSERT_NE(::SetWindowTextW(window.Handle(), c.title), 0);
        ASSERT_EQ(::GetForegroundWindow(), window.Handle());
        EXPECT_EQ(host->ForegroundTitle(), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Pads

// Run with no pad attached (as under Wine on a build machine): every id answers with a
// non-zero result and the mapper's sample keeps what it held.
TEST(WindowsHostPads, NoPadAnswersNonZeroAndLeavesTheSampleAlone) {
    const auto host = CreateWindowsHost();
    for (const uint32_t id : {0u, 1u, 2u, 3u, 15u, 16u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        JoyInfo info;
        EXPECT_NE(host->joyGetPos(id, info), kJoyNoError);

        JoyInfoEx sample;
        sample.dwSize = kSampleSize;
        sample.dwFlags = kJoyReturnAll;
        sample.dwXpos = 12345;
        sample.dwButtons = 0x81;
        sample.dwPOV = 9000;
        sample.room[2] = 0xABCD;
        const JoyInfoEx before = sample;
        EXPECT_NE(host->joyGetPosEx(id, sample), kJoyNoError);
        EXPECT_TRUE(sample == before);
    }
    // The command line's pad list says the same, through the platform's one door.
    for (const PadList& list : {ListWindowsPads(), ListPlatformPads()}) {
        for (const PadListing& pad : list) {
            EXPECT_FALSE(pad.present);
        }
    }
}

// A pad of SDL's own (its virtual driver), of the game-controller kind, in the order SDL's
// drivers give an Xbox pad: the Windows host reads it through the same code as the Linux host,
// in the standard layout, with both triggers as two axes and two buttons, and loses it when it
// goes.
TEST(WindowsHostPads, StandardPadReadsBothTriggersApartAndGoesAway) {
    const auto host = CreateWindowsHost();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = 15; // up to the D-pad's four
    desc.button_mask = (1u << 15) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Virtual Xbox pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    const SDL_JoystickID instance = SDL_JoystickInstanceID(pad);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

    JoyInfoEx sample;
    ASSERT_EQ(host->joyGetPosEx(0, sample), kJoyNoError);
    // The ticks may sleep on it: the pads' raw input has a descriptor to wait on, and drains.
    const int wake = host->PadWakeDescriptor(0);
    EXPECT_GE(wake, 0);
    EXPECT_TRUE(host->DrainPadWake(0));
    const PadListing listed = ListWindowsPads()[0];
    EXPECT_TRUE(listed.present);
    EXPECT_TRUE(listed.standard_layout);

    struct Case {
        const char* what;
        int axis; // SDL axis moved, or -1
        Sint16 value;
        int button; // SDL button pressed, or -1
        uint32_t JoyInfoEx::*field;
        uint32_t expected;
        uint32_t buttons;
        uint32_t pov;
    };
    const Case cases[] = {
        {"left trigger pulled", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, -1, &JoyInfoEx::dwUpos,
         65535, 1u << 6, 65535},
        {"right trigger pulled", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, -1, &JoyInfoEx::dwVpos,
         65535, 1u << 7, 65535},
        {"A", -1, 0, SDL_CONTROLLER_BUTTON_A, &JoyInfoEx::dwVpos, 32767, 1u << 2, 65535},
        {"left stick right", SDL_CONTROLLER_AXIS_LEFTX, 32767, -1, &JoyInfoEx::dwXpos, 65535, 0,
         65535},
        {"right stick down", SDL_CONTROLLER_AXIS_RIGHTY, 32767, -1, &JoyInfoEx::dwZpos, 65535, 0,
         65535},
        {"D-pad right", -1, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &JoyInfoEx::dwVpos, 32767, 0,
         9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.axis >= 0) {
            SDL_JoystickSetVirtualAxis(pad, c.axis, c.value);
        }
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
        }
        ASSERT_EQ(host->joyGetPosEx(0, sample), kJoyNoError);
        EXPECT_EQ(sample.*c.field, c.expected);
        EXPECT_EQ(sample.dwButtons, c.buttons);
        EXPECT_EQ(sample.dwPOV, c.pov);
        // Back to rest: triggers released, sticks centred.
        if (c.axis >= 0) {
            const bool trigger = c.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                                 c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            SDL_JoystickSetVirtualAxis(pad, c.axis, trigger ? -32768 : 0);
        }
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
        }
    }

    // Gone: the id answers "unplugged" and the sample keeps what it held.
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) {
            SDL_JoystickDetachVirtual(i);
        }
    }
    const JoyInfoEx before = sample;
    EXPECT_EQ(host->joyGetPosEx(0, sample), kJoyErrUnplugged);
    EXPECT_TRUE(sample == before);
}

} // namespace
} // namespace quillom
