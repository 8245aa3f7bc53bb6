// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in game window (game_window.h).
#include "game_window.h"

#include <gtest/gtest.h>

namespace quillom::test {

// Passes `this` as the creation parameter, which Proc stores in the window while CreateWindowExW
// is still running. Failed checks are only reported, so the constructor goes on and handle_ may
// stay null.
GameWindow::GameWindow(const std::wstring& title, const RECT& place) {
    static const wchar_t kClass[] = L"QuillomGameWindow";
    // A function-local static runs the registration once per process. Registering the same class
    // name again would fail, so later windows reuse the first result.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &GameWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        return ::RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // No system menu: a lone Alt release would otherwise open the menu loop.
    handle_ = ::CreateWindowExW(0, kClass, title.c_str(), WS_POPUP | WS_CAPTION, place.left,
                                place.top, place.right - place.left, place.bottom - place.top,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    EXPECT_NE(handle_, nullptr);
    // The keyboard and the mouse, while the window has the focus.
    const RAWINPUTDEVICE devices[] = {{0x01, 0x06, 0, handle_}, {0x01, 0x02, 0, handle_}};
    // Windows keeps one target window per raw input device class in a process, so a second
    // GameWindow takes this input away from the first.
    EXPECT_TRUE(::RegisterRawInputDevices(devices, 2, sizeof devices[0]));
}

// Must run on the thread that created the window, as DestroyWindow requires. Messages sent during
// the destruction still reach Proc, and the members are alive until this body ends.
GameWindow::~GameWindow() {
    if (handle_ != nullptr) {
        ::DestroyWindow(handle_);
    }
}

bool GameWindow::BringToFront() {
    ::ShowWindow(handle_, SW_SHOW);
    ::SetForegroundWindow(handle_);
    ::SetFocus(handle_);
    // Activation and focus arrive through the message queue, so both are awaited while pumping.
    return Pump([this] { return ::GetForegroundWindow() == handle_ && ::GetFocus() == handle_; });
}

// Empties the thread's whole queue before each check, so `done` sees what Proc has just recorded
// and is called at least once even with a zero limit. The wait between rounds ends on new input or
// after 10 ms, which also catches conditions that change without a message.
bool GameWindow::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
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

// Searches the whole record, so a message that came before the call counts too: a second wait for
// the same key-up returns at once on the first one.
bool GameWindow::WaitFor(UINT id, WPARAM w, std::chrono::milliseconds limit) {
    return Pump(
        [&] {
            for (const Message& m : messages) {
                if (m.id == id && m.w == w) {
                    return true;
                }
            }
            return false;
        },
        limit);
}

// The pointer leads into `messages` and is valid only until that vector grows, which any later
// pumping may cause.
const GameWindow::Message* GameWindow::Find(UINT id) const {
    for (const Message& m : messages) {
        if (m.id == id) {
            return &m;
        }
    }
    return nullptr;
}

const GameWindow::RawKey* GameWindow::WaitForRawKey(USHORT vk, bool up) {
    const RawKey* found = nullptr;
    Pump([&] {
        for (const RawKey& k : raw_keys) {
            // Only the break bit decides between up and down, so an extended key's release, with
            // RI_KEY_E0 set as well, still counts as up.
            if (k.vk == vk && ((k.flags & RI_KEY_BREAK) != 0) == up) {
                found = &k;
                return true;
            }
        }
        return false;
    });
    // Points into `raw_keys`, so read it before pumping again.
    return found;
}

LRESULT CALLBACK GameWindow::Proc(HWND hwnd, UINT id, WPARAM w, LPARAM l) {
    if (id == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // Still null for messages that arrive before WM_NCCREATE, hence the checks below.
    auto* self = reinterpret_cast<GameWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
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
        // Not passed on to DefWindowProcW, so Alt+F4 cannot close the window and Alt opens no
        // menu.
        return 0;
    case WM_INPUT:
        if (self != nullptr) {
            self->TakeRawInput(reinterpret_cast<HRAWINPUT>(l));
        }
        // DefWindowProcW has to see WM_INPUT to release the raw input data.
        return ::DefWindowProcW(hwnd, id, w, l);
    default:
        return ::DefWindowProcW(hwnd, id, w, l);
    }
}

void GameWindow::TakeRawInput(HRAWINPUT input) {
    RAWINPUT data{};
    UINT size = sizeof data;
    if (::GetRawInputData(input, RID_INPUT, &data, &size, sizeof(RAWINPUTHEADER)) == UINT(-1)) {
        return;
    }
    if (data.header.dwType == RIM_TYPEKEYBOARD) {
        raw_keys.push_back(
            {data.data.keyboard.VKey, data.data.keyboard.MakeCode, data.data.keyboard.Flags});
    } else if (data.header.dwType == RIM_TYPEMOUSE && data.data.mouse.usButtonFlags != 0) {
        // Plain movement has no button flags and is left out.
        raw_buttons.push_back(data.data.mouse.usButtonFlags);
    }
}

} // namespace quillom::test
