// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in game for bench/wine-latency, under Wine: a window with the game's title over the
// whole screen, in front, that takes the pads' raw input (in the background too) and the
// keyboard's messages. For each key-down of KEY it prints how long after the pad's latest
// report it came: the mapper's press-from-rest, measured in one process on one clock (the
// performance counter), from the moment Windows hands out the pad's report to the moment the
// game has the key. After COUNT key-downs, or a minute without one, it prints the median and
// ends.
//   wine_game.exe KEY COUNT        KEY: the virtual-key code, in decimal
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

LARGE_INTEGER g_frequency;
LONGLONG g_last_report = 0;
UINT g_key = 0;
std::vector<double> g_latencies_us;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    if (message == WM_INPUT) {
        RAWINPUTHEADER header{};
        UINT size = sizeof header;
        if (::GetRawInputData(reinterpret_cast<HRAWINPUT>(l), RID_HEADER, &header, &size,
                              sizeof header) == sizeof header &&
            header.dwType == RIM_TYPEHID) {
            g_last_report = now.QuadPart;
        }
    } else if (message == WM_KEYDOWN && w == g_key && (l & (1 << 30)) == 0 && g_last_report != 0) {
        const double us = double(now.QuadPart - g_last_report) * 1e6 / double(g_frequency.QuadPart);
        g_latencies_us.push_back(us);
        std::printf("press %zu: %.0f us after the pad's report\n", g_latencies_us.size(), us);
        std::fflush(stdout);
    } else if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wine_game.exe KEY COUNT\n");
        return 2;
    }
    g_key = UINT(std::atoi(argv[1]));
    const size_t count = size_t(std::atoi(argv[2]));
    ::QueryPerformanceFrequency(&g_frequency);

    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillomBenchGame";
    ::RegisterClassW(&wc);
    const HWND window =
        ::CreateWindowExW(0, wc.lpszClassName, L"暗黑破壞神III", WS_POPUP | WS_CAPTION, 0, 0,
                          ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr,
                          nullptr, wc.hInstance, nullptr);
    // Joysticks and gamepads in the background too; the keyboard while in front.
    const RAWINPUTDEVICE devices[] = {{0x01, 0x04, RIDEV_INPUTSINK, window},
                                      {0x01, 0x05, RIDEV_INPUTSINK, window}};
    if (window == nullptr || !::RegisterRawInputDevices(devices, 2, sizeof devices[0])) {
        std::fprintf(stderr, "wine_game: no window or no raw input\n");
        return 1;
    }
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ::SetFocus(window);
    std::printf("ready\n");
    std::fflush(stdout);

    ULONGLONG last_press = ::GetTickCount64();
    while (g_latencies_us.size() < count && ::GetTickCount64() - last_press < 60000) {
        const size_t before = g_latencies_us.size();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (g_latencies_us.size() != before) {
            last_press = ::GetTickCount64();
        }
    }
    if (g_latencies_us.empty()) {
        std::printf("no key-down came\n");
        return 1;
    }
    std::vector<double> sorted = g_latencies_us;
    std::sort(sorted.begin(), sorted.end());
    std::printf("median %.0f us, max %.0f us over %zu presses\n", sorted[sorted.size() / 2],
                sorted.back(), sorted.size());
    return 0;
}
