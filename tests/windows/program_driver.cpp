// SPDX-License-Identifier: GPL-3.0-or-later
// Driving quillom.exe from another process: copies, processes, windows, input and the screen.
#include "program_driver.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace quillom::test {

namespace fs = std::filesystem;

// Tests `done` before looking at the clock, so a zero limit still gives one check, and the last
// sleep is followed by another. The limit cannot interrupt `done` itself, so a slow check may
// overrun it.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ProfileOfTrace(const fs::path& traces, const std::string& name) {
    std::istringstream expected(FileBytes(traces / (name + ".expected")));
    std::string profile;
    for (std::string line; std::getline(expected, line);) {
        // A prefix test: "> 69,0" becomes "69,0" with CR LF, and lines without the prefix are
        // dropped. With no such line the result is empty, which a caller must not take for a valid
        // profile.
        if (line.rfind("> ", 0) == 0) {
            profile += line.substr(2) + "\r\n";
        }
    }
    return profile;
}

void CopyProgram(const fs::path& folder) {
    const fs::path build = ExecutableFolder();
    // Clears what an earlier run left, such as a saved profile. The filesystem calls here throw on
    // failure, for instance when a program still running from the folder keeps its files locked.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(build)) {
        const fs::path name = entry.path().filename();
        if (entry.is_regular_file() && name.extension() == ".dll") {
            fs::copy_file(entry.path(), folder / name);
        }
    }
    fs::copy_file(build / "quillom.exe", folder / "quillom.exe");
    // These keep their subfolders, unlike the DLLs, which go directly beside the executable. A
    // build without one of them makes the copy throw.
    for (const char* plugins : {"platforms", "styles"}) {
        fs::copy(build / plugins, folder / plugins, fs::copy_options::recursive);
    }
}

bool Capture::SaveBmp(const fs::path& path) const {
    // BMP rows are padded to a multiple of four bytes: 73 pixels take 219 bytes, and (219 + 3) / 4
    // * 4 gives 220.
    const int row = (width * 3 + 3) / 4 * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    // A negative height marks the rows as stored from the top, the order `pixels` has, so they are
    // written without flipping.
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = DWORD(file.bfOffBits + DWORD(row) * DWORD(height));
    // If the file cannot be opened, the writes below do nothing and the stream's state makes the
    // result false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    // Reused for each row. The pixel loop never touches the padding at the end, so it stays zero.
    std::vector<char> line(size_t(row), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = At(x, y);
            // BMP stores blue, green, red, while the pixel is 0x00RRGGBB, so the lowest byte goes
            // first.
            line[size_t(x) * 3] = char(p & 0xff);
            line[size_t(x) * 3 + 1] = char(p >> 8 & 0xff);
            line[size_t(x) * 3 + 2] = char(p >> 16 & 0xff);
        }
        out.write(line.data(), row);
    }
    return bool(out);
}

// Copies the screen into a bitmap of its own, then converts that to 32-bit pixels, so the result
// has the same layout whatever the screen's colour depth.
Capture CaptureScreen(const RECT& rect) {
    Capture capture;
    capture.width = rect.right - rect.left;
    capture.height = rect.bottom - rect.top;
    capture.pixels.assign(size_t(capture.width) * size_t(capture.height), 0);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, capture.width, capture.height);
    // The previous object is kept to be put back before GetDIBits, which requires that the bitmap
    // not be selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, capture.width, capture.height, screen, rect.left, rect.top, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = capture.width;
    // Negative for rows from the top, as Capture::At expects.
    info.bmiHeader.biHeight = -capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::GetDIBits(memory, bitmap, 0, UINT(capture.height), capture.pixels.data(), &info,
                DIB_RGB_COLORS);
    // The fourth byte of a BI_RGB pixel is unused and may hold anything. Clearing it lets callers
    // compare whole pixel vectors.
    for (uint32_t& p : capture.pixels) {
        p &= 0xffffff;
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return capture;
}

RunningProgram::RunningProgram(const fs::path& exe, const std::wstring& arguments) {
    // The quotes keep a path with spaces together as the program's first argument. The string is
    // not const because CreateProcessW may write into the command line.
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    if (!arguments.empty()) {
        command += L" " + arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::wstring folder = exe.parent_path().wstring();
    if (!::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process_)) {
        // Keeps the handles null after a failed start, which Started() and the destructor rely on.
        process_ = {};
    }
}

RunningProgram::~RunningProgram() {
    if (process_.hProcess == nullptr) {
        return;
    }
    // A test that failed half-way leaves no program behind for the next one.
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        Terminate();
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
}

// Compares title and process id, so a window of the same title in another process, such as an
// earlier copy, is not taken. The callback captures nothing, as EnumWindows takes a plain function
// pointer, and gets its state through the LPARAM.
HWND RunningProgram::WindowTitled(const std::wstring& title) const {
    struct Search {
        DWORD pid;
        const std::wstring* title;
        HWND found;
    } search{process_.dwProcessId, &title, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            if (pid != s->pid || !::IsWindowVisible(window)) {
                return TRUE;
            }
            // Longer titles are cut to 255 characters and then match no longer `title`.
            wchar_t text[256] = {};
            ::GetWindowTextW(window, text, int(std::size(text)));
            if (*s->title == text) {
                s->found = window;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND RunningProgram::WaitForWindow(const std::wstring& title, std::chrono::milliseconds limit) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = WindowTitled(title);
            // Also stops once the process has ended, or was never started, since no window can
            // come any more. The caller then gets nullptr without waiting out the limit.
            return found != nullptr || ::WaitForSingleObject(process_.hProcess, 0) != WAIT_TIMEOUT;
        },
        limit);
    return found;
}

// A zero limit only asks whether the process has ended, which suits a call from within WaitUntil.
// `status` is left untouched while it still runs.
bool RunningProgram::WaitForExit(DWORD& status, std::chrono::milliseconds limit) {
    if (::WaitForSingleObject(process_.hProcess, DWORD(limit.count())) != WAIT_OBJECT_0) {
        return false;
    }
    return ::GetExitCodeProcess(process_.hProcess, &status) != 0;
}

// TerminateProcess only starts the ending, so the wait makes sure the process is gone on return.
// The handles stay open for the destructor, and Started() stays true.
void RunningProgram::Terminate() {
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
}

// Appends to `out` without clearing it. Standard error and input are this process's own; only
// standard output goes through the pipe.
DWORD RunForOutput(const fs::path& exe, const std::wstring& arguments, std::string& out) {
    // Makes both pipe ends inheritable. The child needs only the write end, so the read end is
    // taken out again below.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        return ~0u;
    }
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"\"" + exe.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(write_end);
    DWORD status = ~0u;
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        // Reads before waiting for the exit, since a child that fills the pipe would block and
        // never end. ReadFile reports the end only when every write handle is closed, which is why
        // this process closed its own copy first.
        while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            out.append(buffer, n);
        }
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(read_end);
    return status;
}

// Only the origin is converted; the size is taken over unchanged.
RECT ClientRect(HWND window, int x, int y, int w, int h) {
    POINT origin{x, y};
    ::ClientToScreen(window, &origin);
    return {origin.x, origin.y, origin.x + w, origin.y + h};
}

bool BringToFront(HWND window) {
    ::SetForegroundWindow(window);
    // SetForegroundWindow may be refused or take effect later, so the result comes from the window
    // actually in front.
    return WaitUntil([window] { return ::GetForegroundWindow() == window; },
                     std::chrono::milliseconds(5000));
}

void ClickAt(int x, int y) {
    ::SetCursorPos(x, y);
    // Press and release go in one SendInput call, so no other input can slip between them.
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

void ClickIn(const RECT& rect) {
    // The middle is rounded towards zero: edges 432 and 473 give 452.
    ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TypeKey(WORD vk) {
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    // Only the virtual-key code is filled in; the scan code stays 0.
    inputs[0].ki.wVk = inputs[1].ki.wVk = vk;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

} // namespace quillom::test
