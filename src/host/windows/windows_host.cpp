// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows host: each operation is the winmm or user32 call of the same name, with the
// records converted field for field. The only work of its own is turning the foreground
// window's 8-bit title into UTF-8.
#include "host/windows/windows_host.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>

#include "host/windows/windows_api.h"

#include <mmsystem.h>

namespace quillom {

namespace {

// The mapper's records are the system's, byte for byte: the sample is handed to winmm as it
// stands, with the size and flags the mapper put into it.
static_assert(sizeof(JOYINFOEX) == 52);
static_assert(offsetof(JOYINFOEX, dwSize) == offsetof(JoyInfoEx, dwSize));
static_assert(offsetof(JOYINFOEX, dwFlags) == offsetof(JoyInfoEx, dwFlags));
static_assert(offsetof(JOYINFOEX, dwXpos) == offsetof(JoyInfoEx, dwXpos));
static_assert(offsetof(JOYINFOEX, dwYpos) == offsetof(JoyInfoEx, dwYpos));
static_assert(offsetof(JOYINFOEX, dwZpos) == offsetof(JoyInfoEx, dwZpos));
static_assert(offsetof(JOYINFOEX, dwRpos) == offsetof(JoyInfoEx, dwRpos));
static_assert(offsetof(JOYINFOEX, dwUpos) == offsetof(JoyInfoEx, dwUpos));
static_assert(offsetof(JOYINFOEX, dwVpos) == offsetof(JoyInfoEx, dwVpos));
static_assert(offsetof(JOYINFOEX, dwButtons) == offsetof(JoyInfoEx, dwButtons));
static_assert(offsetof(JOYINFOEX, dwButtonNumber) == offsetof(JoyInfoEx, dwButtonNumber));
static_assert(offsetof(JOYINFOEX, dwPOV) == offsetof(JoyInfoEx, dwPOV));
static_assert(offsetof(JOYINFOEX, dwReserved1) == offsetof(JoyInfoEx, dwReserved1));
static_assert(offsetof(JOYINFOEX, dwReserved2) == offsetof(JoyInfoEx, dwReserved2));
static_assert(sizeof(JOYINFO) == sizeof(JoyInfo));

// The sample as winmm sees it: the system record followed by the room up to the announced
// size, so a driver that trusts dwSize writes into memory we own.
struct SampleBuffer {
    JOYINFOEX record;
    unsigned char room[kSampleSize - sizeof(JOYINFOEX)];
};
static_assert(sizeof(SampleBuffer) == kSampleSize);
static_assert(std::is_trivially_copyable_v<JoyInfoEx>);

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

class WindowsHost final : public Host {
public:
    uint32_t joyGetPos(uint32_t id, JoyInfo& info) override {
        JOYINFO record{};
        const MMRESULT result = ::joyGetPos(id, &record);
        if (result == JOYERR_NOERROR) {
            info.wXpos = record.wXpos;
            info.wYpos = record.wYpos;
            info.wZpos = record.wZpos;
            info.wButtons = record.wButtons;
        }
        return result;
    }

    uint32_t joyGetPosEx(uint32_t id, JoyInfoEx& info) override {
        // winmm may clear the record before it learns that no pad answers; the mapper keeps
        // its last good sample then, so the call writes into a copy that is kept only on
        // success.
        SampleBuffer buffer;
        std::memcpy(&buffer, static_cast<const void*>(&info), kSampleSize);
        const MMRESULT result = ::joyGetPosEx(id, &buffer.record);
        if (result == JOYERR_NOERROR) {
            std::memcpy(static_cast<void*>(&info), &buffer, kSampleSize);
        }
        return result;
    }

    void keybd_event(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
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
};

} // namespace

PadList ListWindowsPads() {
    PadList list{};
    for (UINT id = 0; id < list.size(); ++id) {
        JOYINFO probe{};
        if (::joyGetPos(id, &probe) != JOYERR_NOERROR) {
            continue;
        }
        PadListing& pad = list[id];
        pad.present = true;
        JOYCAPSW caps{};
        if (::joyGetDevCapsW(id, &caps, sizeof caps) == JOYERR_NOERROR) {
            pad.name = WideToUtf8(std::wstring(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
            pad.axes = int(caps.wNumAxes);
            pad.buttons = int(caps.wNumButtons);
            pad.hats = (caps.wCaps & JOYCAPS_HASPOV) != 0 ? 1 : 0;
        }
    }
    return list;
}

std::unique_ptr<Host> CreateWindowsHost() {
    return std::make_unique<WindowsHost>();
}

} // namespace quillom
