// SPDX-License-Identifier: GPL-3.0-or-later
// The floor under any XInput mapper's press from rest under Wine, for bench/wine-latency to run
// in quillom.exe's place: the least a mapper can do between the pad's report and the game's key.
// A message-only window takes the joysticks' and gamepads' raw input (in the background too);
// on each report it reads XInput's pad 0 over and over, never asleep, until the pad's packet
// number or its A button changes (20 ms at most), and sends the key 3 (with its scan code) down
// as A goes down and up as A goes up. What the game then measures is what Wine's XInput, which
// takes the same report on a thread of its own, and Wine's way for a key to the game cost
// together, whatever the mapper.
//   wine_xinput_floor.exe MODE
//     spin    XInputGetState in a busy loop
//     yield   the same, the processor given up (SwitchToThread) between two reads
//     hid     no XInput: A read from the raw-input report itself (HidP_GetUsages, button 1 of
//             Wine's pads), the raw input alone without XInput's thread behind it
// Prints "ready" once it can read the pad, then for each key sent how long after the raw-input
// message was taken (the performance counter) the change showed and the key had been sent.
#include <windows.h>

// hidpi.h takes its types from hidusage.h.
#include <hidusage.h>

#include <hidpi.h>
#include <xinput.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

enum class Mode { kSpin, kYield, kHid };

constexpr BYTE kKey = 0x33; // 3, A's key in quillom.exe's default profile
constexpr double kPatienceUs = 20000;

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
using GetUsagesFn = NTSTATUS(NTAPI*)(HIDP_REPORT_TYPE, USAGE, USHORT, PUSAGE, PULONG,
                                     PHIDP_PREPARSED_DATA, PCHAR, ULONG);

Mode g_mode = Mode::kSpin;
GetStateFn g_get_state = nullptr;
GetUsagesFn g_get_usages = nullptr;
LARGE_INTEGER g_frequency;
XINPUT_STATE g_last{};
bool g_down = false;
BYTE g_scan = 0;

double UsSince(LONGLONG start) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return double(now.QuadPart - start) * 1e6 / double(g_frequency.QuadPart);
}

bool APressed(const XINPUT_STATE& state) {
    return (state.Gamepad.wButtons & XINPUT_GAMEPAD_A) != 0;
}

// The key follows A; `taken` is when the raw-input message that showed the change was taken,
// `reads` how many times XInput was read for it (none: the report itself was).
void Follow(bool a, LONGLONG taken, double shown_us, int reads) {
    if (a == g_down) {
        return;
    }
    g_down = a;
    ::keybd_event(kKey, g_scan, a ? 0 : KEYEVENTF_KEYUP, 0);
    const double sent_us = UsSince(taken);
    char how[32] = "";
    if (reads > 0) {
        std::snprintf(how, sizeof how, " (%d reads)", reads);
    }
    std::printf("key %s: the change showed %.0f us after the raw input%s, sent at %.0f us\n",
                a ? "down" : "up", shown_us, how, sent_us);
    std::fflush(stdout);
}

void ReadXInput(LONGLONG taken) {
    XINPUT_STATE state{};
    int reads = 0;
    double waited_us = 0;
    for (;;) {
        ++reads;
        if (g_get_state(0, &state) != ERROR_SUCCESS) {
            return;
        }
        waited_us = UsSince(taken);
        if (state.dwPacketNumber != g_last.dwPacketNumber || APressed(state) != APressed(g_last)) {
            break;
        }
        if (waited_us > kPatienceUs) {
            // A report XInput had shown before it was taken, or one that changed nothing it
            // carries: another pad's, or the same report through a second device.
            return;
        }
        if (g_mode == Mode::kYield) {
            ::SwitchToThread();
        }
    }
    g_last = state;
    Follow(APressed(state), taken, waited_us, reads);
}

// Each pad's reports, parsed with its own layout; A is button 1 on every pad Wine makes.
struct Device {
    HANDLE handle;
    std::vector<char> preparsed;
    bool a;
};
std::vector<Device> g_devices;

Device* DeviceOf(HANDLE handle) {
    for (Device& device : g_devices) {
        if (device.handle == handle) {
            return &device;
        }
    }
    UINT size = 0;
    if (::GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA, nullptr, &size) != 0 || size == 0) {
        return nullptr;
    }
    std::vector<char> preparsed(size);
    if (::GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA, preparsed.data(), &size) != size) {
        return nullptr;
    }
    g_devices.push_back({handle, std::move(preparsed), false});
    return &g_devices.back();
}

void ReadReport(HRAWINPUT input, LONGLONG taken) {
    UINT size = 0;
    if (::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) {
        return;
    }
    std::vector<BYTE> buffer(size);
    if (::GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != size) {
        return;
    }
    const RAWINPUT* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    Device* device = raw->header.dwType == RIM_TYPEHID ? DeviceOf(raw->header.hDevice) : nullptr;
    if (device == nullptr) {
        return;
    }
    const RAWHID& hid = raw->data.hid;
    for (DWORD k = 0; k < hid.dwCount; ++k) {
        USAGE usages[32];
        ULONG count = ULONG(std::size(usages));
        char* report = const_cast<char*>(reinterpret_cast<const char*>(hid.bRawData)) +
                       size_t(k) * hid.dwSizeHid;
        if (g_get_usages(HidP_Input, HID_USAGE_PAGE_BUTTON, 0, usages, &count,
                         reinterpret_cast<PHIDP_PREPARSED_DATA>(device->preparsed.data()), report,
                         hid.dwSizeHid) != HIDP_STATUS_SUCCESS) {
            continue;
        }
        bool a = false;
        for (ULONG u = 0; u < count; ++u) {
            a = a || usages[u] == 1;
        }
        if (a != device->a) {
            device->a = a;
            // A second device of the same pad reports the same change: the key is sent once.
            Follow(a, taken, UsSince(taken), 0);
        }
    }
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INPUT) {
        LARGE_INTEGER taken;
        ::QueryPerformanceCounter(&taken);
        if (g_mode == Mode::kHid) {
            ReadReport(reinterpret_cast<HRAWINPUT>(l), taken.QuadPart);
        } else {
            ReadXInput(taken.QuadPart);
        }
    }
    return ::DefWindowProcW(window, message, w, l);
}

bool LoadXInput() {
    for (const char* name : {"xinput1_4.dll", "xinput1_3.dll"}) {
        if (HMODULE module = ::LoadLibraryA(name); module != nullptr) {
            g_get_state = reinterpret_cast<GetStateFn>(
                reinterpret_cast<void*>(::GetProcAddress(module, "XInputGetState")));
            if (g_get_state != nullptr) {
                return true;
            }
        }
    }
    return false;
}

bool LoadHid() {
    HMODULE module = ::LoadLibraryA("hid.dll");
    g_get_usages = module == nullptr ? nullptr
                                     : reinterpret_cast<GetUsagesFn>(reinterpret_cast<void*>(
                                           ::GetProcAddress(module, "HidP_GetUsages")));
    return g_get_usages != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "spin") == 0) {
        g_mode = Mode::kSpin;
    } else if (argc == 2 && std::strcmp(argv[1], "yield") == 0) {
        g_mode = Mode::kYield;
    } else if (argc == 2 && std::strcmp(argv[1], "hid") == 0) {
        g_mode = Mode::kHid;
    } else {
        std::fprintf(stderr, "usage: wine_xinput_floor.exe spin|yield|hid\n");
        return 2;
    }
    ::QueryPerformanceFrequency(&g_frequency);
    g_scan = BYTE(::MapVirtualKeyW(kKey, MAPVK_VK_TO_VSC));
    if (g_mode == Mode::kHid ? !LoadHid() : !LoadXInput()) {
        std::fprintf(stderr, "wine_xinput_floor: no %s\n",
                     g_mode == Mode::kHid ? "hid.dll" : "XInput");
        return 1;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillomXInputFloor";
    ::RegisterClassW(&wc);
    const HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                          nullptr, wc.hInstance, nullptr);
    const RAWINPUTDEVICE devices[] = {{0x01, 0x04, RIDEV_INPUTSINK, window},
                                      {0x01, 0x05, RIDEV_INPUTSINK, window}};
    if (window == nullptr || !::RegisterRawInputDevices(devices, 2, sizeof devices[0])) {
        std::fprintf(stderr, "wine_xinput_floor: no window or no raw input\n");
        return 1;
    }
    if (g_mode != Mode::kHid) {
        // XInput finds its pads on its first calls, and then on a thread of its own.
        const ULONGLONG start = ::GetTickCount64();
        while (g_get_state(0, &g_last) != ERROR_SUCCESS) {
            if (::GetTickCount64() - start > 30000) {
                std::fprintf(stderr, "wine_xinput_floor: XInput has no pad 0\n");
                return 1;
            }
            ::Sleep(100);
        }
    }
    if (g_mode == Mode::kHid) {
        // Each pad's layout taken now, not on its first report: the first press would wait
        // for it.
        UINT count = 0;
        ::GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
        std::vector<RAWINPUTDEVICELIST> list(count);
        if (count > 0 && ::GetRawInputDeviceList(list.data(), &count, sizeof list[0]) != UINT(-1)) {
            for (UINT k = 0; k < count; ++k) {
                if (list[k].dwType == RIM_TYPEHID) {
                    DeviceOf(list[k].hDevice);
                }
            }
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&msg);
    }
    return 0;
}
