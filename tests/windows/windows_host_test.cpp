// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows host against the real system: cursor placements read back from user32, key and
// mouse-button events received by a window of the test's own, the title of that window while
// it is in front, and the pad calls with no pad attached.
#include "host/windows/windows_host.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows_support.h"

#include <windowsx.h>

#include <gtest/gtest.h>

#include "host/platform_host.h"

namespace quillom {
namespace {

using test::KeyIsDown;

// A top-level window that records the key and mouse-button messages it receives.
class TestWindow {
public:
    struct Message {
        UINT id = 0;
        WPARAM w = 0;
        LPARAM l = 0;
    };

    explicit TestWindow(const std::wstring& title) {
        static const wchar_t kClass[] = L"QuillomHostTestWindow";
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &TestWindow::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
            return ::RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // No system menu: a lone Alt release would otherwise open the menu loop.
        handle_ =
            ::CreateWindowExW(0, kClass, title.c_str(), WS_POPUP | WS_CAPTION, kLeft, kTop, kWidth,
                              kHeight, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
        EXPECT_NE(handle_, nullptr);
    }
    ~TestWindow() {
        if (handle_ != nullptr) {
            ::DestroyWindow(handle_);
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return handle_; }

    // Shows the window and makes it the foreground window with the keyboard focus.
    bool BringToFront() {
        ::ShowWindow(handle_, SW_SHOW);
        ::SetForegroundWindow(handle_);
        ::SetFocus(handle_);
        return Pump(
            [this] { return ::GetForegroundWindow() == handle_ && ::GetFocus() == handle_; });
    }

    // Handles waiting messages until `done` holds or `limit` has passed; returns `done`.
    static bool Pump(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }

    // Waits for a message `id` carrying `w`; true when it came.
    bool WaitFor(UINT id, WPARAM w) {
        return Pump([&] {
            for (const Message& m : messages) {
                if (m.id == id && m.w == w) {
                    return true;
                }
            }
            return false;
        });
    }
    const Message* Find(UINT id) const {
        for (const Message& m : messages) {
            if (m.id == id) {
                return &m;
            }
        }
        return nullptr;
    }

    std::vector<Message> messages;

    static constexpr int kLeft = 100;
    static constexpr int kTop = 80;
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 360;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT id, WPARAM w, LPARAM l) {
        if (id == WM_NCCREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (id) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            if (self != nullptr) {
                self->messages.push_back({id, w, l});
            }
            return 0;
        default:
            return ::DefWindowProcW(hwnd, id, w, l);
        }
    }

    HWND handle_ = nullptr;
};

// One window for the whole program: under Wine each window's destruction waits two seconds
// for a window manager that a virtual display does not have. It goes with the process.
TestWindow& SharedWindow() {
    static TestWindow* const window = new TestWindow(L"Quillom test window");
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

    TestWindow& window = SharedWindow();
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
            TestWindow::Pump([&] { return host->GetCursorPos(p) && (p.x != 400 || p.y != 300); }));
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

TEST_F(WindowsHostWindowTest, KeyEventsReachTheForegroundWindow) {
    // Keys of the default profile: a digit, the follow key W, Shift of ranged mode, Alt
    // (reported as a system key), Escape and Tab.
    struct Case {
        uint8_t vk;
        UINT down;
        UINT up;
    };
    const Case cases[] = {{'1', WM_KEYDOWN, WM_KEYUP},       {'W', WM_KEYDOWN, WM_KEYUP},
                          {VK_SHIFT, WM_KEYDOWN, WM_KEYUP},  {VK_MENU, WM_SYSKEYDOWN, WM_SYSKEYUP},
                          {VK_ESCAPE, WM_KEYDOWN, WM_KEYUP}, {VK_TAB, WM_KEYDOWN, WM_KEYUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << int(c.vk));
        window.messages.clear();
        ASSERT_FALSE(KeyIsDown(c.vk));

        host->keybd_event(c.vk, 0, 0, 0);
        EXPECT_TRUE(window.WaitFor(c.down, c.vk));
        EXPECT_TRUE(KeyIsDown(c.vk));

        host->keybd_event(c.vk, 0, kKeyEventKeyUp, 0);
        EXPECT_TRUE(window.WaitFor(c.up, c.vk));
        EXPECT_FALSE(KeyIsDown(c.vk));
    }
}

TEST_F(WindowsHostWindowTest, MouseButtonsGoDownAndUpWhereTheCursorStands) {
    struct Case {
        uint32_t flags;
        UINT message;
        int vk;
        bool down;
    };
    const Case cases[] = {{kMouseEventLeftDown, WM_LBUTTONDOWN, VK_LBUTTON, true},
                          {kMouseEventLeftUp, WM_LBUTTONUP, VK_LBUTTON, false},
                          {kMouseEventRightDown, WM_RBUTTONDOWN, VK_RBUTTON, true},
                          {kMouseEventRightUp, WM_RBUTTONUP, VK_RBUTTON, false}};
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

        host->mouse_event(c.flags, 0, 0, 0, 0);
        ASSERT_TRUE(TestWindow::Pump([&] { return window.Find(c.message) != nullptr; }));
        const TestWindow::Message* m = window.Find(c.message);
        EXPECT_EQ(GET_X_LPARAM(m->l), spot.x);
        EXPECT_EQ(GET_Y_LPARAM(m->l), spot.y);
        EXPECT_EQ(KeyIsDown(c.vk), c.down);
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

} // namespace
} // namespace quillom
