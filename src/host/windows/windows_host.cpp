// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows host: pads through SDL (sdl_pads.h), each other operation the user32 call of the
// same name. Its own work: the scan code of each key sent, the foreground window's 8-bit title
// turned into UTF-8, and a message-only window that takes the pads' raw input, so that the
// ticks can sleep until a pad reports.
#include "host/windows/windows_host.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "host/sdl/sdl_pads.h"
#include "host/windows/windows_api.h"

namespace quillom {

namespace {

// UTF-16 text to UTF-8. Empty when the text cannot be converted.
std::string WideToUtf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int wide_length = int(wide.size());
    const int utf8_length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    if (utf8_length <= 0) {
        return {};
    }
    std::string utf8(std::size_t(utf8_length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), utf8_length,
                              nullptr, nullptr) != utf8_length) {
        return {};
    }
    return utf8;
}

// 8-bit text in the system's ANSI code page to UTF-8, through UTF-16. Empty when the text
// cannot be converted.
std::string AnsiToUtf8(const char* text, int length) {
    if (length <= 0) {
        return {};
    }
    const int wide_length = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (wide_length <= 0) {
        return {};
    }
    std::wstring wide(std::size_t(wide_length), L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), wide_length) != wide_length) {
        return {};
    }
    return WideToUtf8(wide);
}

// Keys a keyboard sends behind the E0 prefix, which keybd_event marks with
// KEYEVENTF_EXTENDEDKEY: without it an arrow would arrive as the keypad's digit of the same
// scan code.
bool IsExtendedKey(uint8_t vk) {
    switch (vk) {
    case VK_CANCEL: // Ctrl+Break
    case VK_PRIOR:  // Page Up
    case VK_NEXT:   // Page Down
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_SNAPSHOT: // Print Screen
    case VK_INSERT:
    case VK_DELETE:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_DIVIDE: // the keypad's /
    case VK_NUMLOCK:
    case VK_RCONTROL:
    case VK_RMENU:
        return true;
    default:
        // The browser and media keys.
        return vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_APP2;
    }
}

// The pads' raw input: usage page 1 (generic desktop), joysticks, gamepads and multi-axis
// controllers.
constexpr USHORT kGenericDesktop = 0x01;
constexpr std::array<USHORT, 3> kPadUsages = {0x04, 0x05, 0x08};

// Registers (or, with RIDEV_REMOVE and no window, unregisters) the pads' raw input.
bool RegisterPadUsages(DWORD flags, HWND window) {
    std::array<RAWINPUTDEVICE, kPadUsages.size()> devices{};
    for (std::size_t k = 0; k < devices.size(); ++k) {
        devices[k] = {kGenericDesktop, kPadUsages[k], flags, window};
    }
    return ::RegisterRawInputDevices(devices.data(), UINT(devices.size()), sizeof devices[0]) !=
           FALSE;
}

// A message-only window that takes the pads' raw input, in the background too (the game has the
// focus), and signals an event on each report and on each arrival or departure of a pad. The
// event is what the window's event loop sleeps on while the ticks rest; it is reset by whoever
// reads the pads. Messages reach the window through the thread's event loop, which dispatches
// every window's messages.
class PadReports {
public:
    PadReports() {
        event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (event_ == nullptr) {
            return;
        }
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = &PadReports::WindowProc;
        window_class.hInstance = instance;
        window_class.lpszClassName = kClassName;
        // A second host in the process finds the class there already.
        if (::RegisterClassExW(&window_class) == 0 &&
            ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return;
        }
        window_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance, nullptr);
        if (window_ == nullptr) {
            return;
        }
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        registered_ = RegisterPadUsages(RIDEV_INPUTSINK | RIDEV_DEVNOTIFY, window_);
    }
    ~PadReports() {
        if (registered_) {
            RegisterPadUsages(RIDEV_REMOVE, nullptr);
        }
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
        }
        if (event_ != nullptr) {
            ::CloseHandle(event_);
        }
    }
    PadReports(const PadReports&) = delete;
    PadReports& operator=(const PadReports&) = delete;

    // The event, as the Host interface passes descriptors (a kernel handle's significant bits
    // fit in an int); -1 when the pads' raw input could not be had.
    int Descriptor() const { return registered_ ? int(::HandleToLong(event_)) : -1; }
    void Reset() const {
        if (event_ != nullptr) {
            ::ResetEvent(event_);
        }
    }
    // The pads' raw input comes straight from the device, while XInput and DirectInput take
    // the same report through threads of their own: for a while after a report they may still
    // give the state from before it. Under Wine a button's release was read so a tick late,
    // and the key stayed down until the pad's next report; on a busy machine their threads
    // run late, so the ticks go on for a second after each report (at rest none comes).
    bool Settling() const {
        return ::GetTickCount64() - last_report_.load(std::memory_order_relaxed) < kSettleMs;
    }
    // Whether a report came after `since_ms` (GetTickCount64), or in the same millisecond.
    bool ReportSince(ULONGLONG since_ms) const {
        return last_report_.load(std::memory_order_relaxed) >= since_ms;
    }

private:
    static constexpr const wchar_t* kClassName = L"QuillomPadReports";
    static constexpr ULONGLONG kSettleMs = 1000;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_INPUT || message == WM_INPUT_DEVICE_CHANGE) {
            if (auto* self =
                    reinterpret_cast<PadReports*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
                self != nullptr) {
                self->last_report_.store(::GetTickCount64(), std::memory_order_relaxed);
                ::SetEvent(self->event_);
            }
        }
        // WM_INPUT's data is freed by the default handling.
        return ::DefWindowProcW(window, message, w, l);
    }

    HANDLE event_ = nullptr;
    HWND window_ = nullptr;
    bool registered_ = false;
    // When the latest report came (GetTickCount64); long ago at first.
    std::atomic<ULONGLONG> last_report_{0};
};

// SDL loads the XInput library when its pads start and frees it when they stop. Wine's XInput
// keeps a thread of its own running past its unloading, which then faults; a host made again in
// the same process (the tests make many) would end it so. Kept loaded once loaded, as a program
// that reads pads to its end keeps it anyway.
void KeepXInputLoaded() {
    for (const wchar_t* name : {L"XInput1_4.dll", L"XInput1_3.dll", L"XInput9_1_0.dll"}) {
        HMODULE module = nullptr;
        if (::GetModuleHandleW(name) != nullptr) {
            ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module);
        }
    }
}

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which mingw-w64's headers may not have yet.
constexpr DWORD kHighResolutionTimer = 0x00000002;

class WindowsHost final : public Host {
public:
    explicit WindowsHost(const WindowsHostOptions& options) : pads_(options.raw_pad_layout) {
        pads_.Start(); // without SDL there are no pads: every id answers "unplugged"
        KeepXInputLoaded();
        // After SDL, which registers the pads' raw input for a reader of its own that the
        // program leaves off: the last registration in a process wins.
        reports_ = std::make_unique<PadReports>();
    }
    ~WindowsHost() override {
        if (pause_timer_ != nullptr) {
            ::CloseHandle(pause_timer_);
        }
        reports_.reset();
        pads_.Stop();
    }
    WindowsHost(const WindowsHost&) = delete;
    WindowsHost& operator=(const WindowsHost&) = delete;

    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override { return pads_.GetPos(id, info); }

    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        const uint32_t answer = pads_.GetPosEx(id, info);
        if (answer == kJoyNoError && id < last_reads_.size()) {
            CatchUpWithTheReport(id, info);
            last_reads_[id] = {info, ::GetTickCount64()};
        }
        return answer;
    }

    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
        // The mapper names the key by its virtual-key code alone; a keyboard also sends where
        // the key is, which games that read scan codes (raw input, DirectInput, bindings that
        // follow the key's place) go by.
        if (scan == 0) {
            const KeyScan key = ScanOfKey(vk);
            scan = key.scan;
            if (key.extended) {
                flags |= KEYEVENTF_EXTENDEDKEY;
            }
        }
        ::keybd_event(vk, scan, flags, extra);
    }

    void mouse_event(uint32_t flags, int32_t dx, int32_t dy, uint32_t data,
                     uintptr_t extra) override {
        // Relative moves travel as signed values in the DWORD parameters.
        ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), data, extra);
    }

    bool SetCursorPos(int32_t x, int32_t y) override { return ::SetCursorPos(x, y) != 0; }

    bool GetCursorPos(Point& p) override {
        POINT point{};
        if (::GetCursorPos(&point) == 0) {
            return false;
        }
        p = {point.x, point.y};
        return true;
    }

    bool GetClipCursor(Rect& r) override {
        RECT rect{};
        if (::GetClipCursor(&rect) == 0) {
            return false;
        }
        r = {rect.left, rect.top, rect.right, rect.bottom};
        return true;
    }

    std::string ForegroundTitle() override {
        HWND window = ::GetForegroundWindow();
        if (window == nullptr) {
            return {};
        }
        const int length = ::GetWindowTextLengthA(window);
        if (length <= 0) {
            return {};
        }
        // Room for the terminating zero, so the whole title fits.
        std::string ansi(std::size_t(length) + 1, '\0');
        const int copied = ::GetWindowTextA(window, ansi.data(), length + 1);
        // The title may have changed between the two calls; only what was copied counts.
        return AnsiToUtf8(ansi.data(), copied < length ? copied : length);
    }

    // Every pad's reports signal the one event: a report of another pad wakes the ticks as one
    // of the selected pad would (they run until it has settled), which costs less than telling
    // the pads' raw input apart.
    int PadWakeDescriptor(uint32_t id) override {
        if (id >= watched_.size() || pads_.Instance(id) < 0) {
            return -1;
        }
        const int descriptor = reports_->Descriptor();
        watched_[id] = descriptor >= 0 ? pads_.Instance(id) : -1;
        return descriptor;
    }

    bool PadReportSettling(uint32_t id) override {
        return id < watched_.size() && watched_[id] >= 0 && reports_->Settling();
    }

    bool DrainPadWake(uint32_t id) override {
        if (id >= watched_.size() || watched_[id] < 0) {
            return false;
        }
        if (watched_[id] != pads_.Instance(id)) {
            // Another pad, or none, answers at the id now: the caller asks again.
            watched_[id] = -1;
            return false;
        }
        reports_->Reset();
        return true;
    }

private:
    struct LastRead {
        JoyInfoEx sample;
        ULONGLONG at_ms = 0;
    };

    // A pad's raw input comes before XInput's and DirectInput's threads have taken the same
    // report: read at once, the pad often still gives the state from before it, and the ticks
    // woken by the report would see the change only a tick (5 ms) later. So the first read after
    // a report that woke the pad from rest, should it give what the pad gave before the report,
    // is made again, asleep between, until the change shows or a few milliseconds have passed
    // (a report may change nothing the record carries). While the pad keeps reporting, its reads
    // come every tick and wait for nothing.
    void CatchUpWithTheReport(uint32_t id, JoyInfoEx& info) {
        constexpr ULONGLONG kRestMs = 20;
        constexpr std::chrono::milliseconds kPatience{3};
        const LastRead& last = last_reads_[id];
        if (last.at_ms == 0 || ::GetTickCount64() - last.at_ms < kRestMs ||
            !reports_->ReportSince(last.at_ms) || !(info == last.sample)) {
            return;
        }
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (info == last.sample && std::chrono::steady_clock::now() < until) {
            PauseBriefly();
            if (pads_.GetPosEx(id, info) != kJoyNoError) {
                info = last.sample; // gone meanwhile: the next read says so
                return;
            }
        }
    }

    // About 100 us asleep, so that the threads that take the pad's report can run (Windows'
    // high-resolution waitable timer keeps to a fraction of a millisecond; Wine's waits for
    // about one); where no such timer can be had, the processor is given up instead.
    void PauseBriefly() {
        if (pause_timer_ != nullptr) {
            LARGE_INTEGER due{};
            due.QuadPart = -1000; // 100 ns units, from now
            if (::SetWaitableTimer(pause_timer_, &due, 0, nullptr, nullptr, FALSE) != FALSE &&
                ::WaitForSingleObject(pause_timer_, 5) == WAIT_OBJECT_0) {
                return;
            }
        }
        ::Sleep(0);
    }

    SdlPads pads_;
    std::unique_ptr<PadReports> reports_;
    std::array<LastRead, kListedPadIds> last_reads_{};
    HANDLE pause_timer_ =
        ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    // The pad whose reports each id's caller watches, as SDL numbers it; -1 for none.
    std::array<SDL_JoystickID, kListedPadIds> watched_{-1, -1, -1, -1};
};

} // namespace

KeyScan ScanOfKey(uint8_t vk) {
    uint8_t scan = uint8_t(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFFu);
    if (scan == 0) {
        // The keypad's keys sit at the same place on every keyboard, but a layout may leave
        // their codes out (Wine's, while Num Lock is off): their set-1 codes, 0 to 9 then * + - .
        constexpr uint8_t kNumpad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
            scan = kNumpad[vk - VK_NUMPAD0];
        } else if (vk == VK_MULTIPLY) {
            scan = 0x37;
        } else if (vk == VK_ADD) {
            scan = 0x4E;
        } else if (vk == VK_SUBTRACT) {
            scan = 0x4A;
        } else if (vk == VK_DECIMAL) {
            scan = 0x53;
        }
    }
    return {scan, IsExtendedKey(vk)};
}

PadList ListWindowsPads(const WindowsHostOptions& options) {
    return ListSdlPads(options.raw_pad_layout);
}

std::unique_ptr<Host> CreateWindowsHost(const WindowsHostOptions& options) {
    return std::make_unique<WindowsHost>(options);
}

} // namespace quillom
