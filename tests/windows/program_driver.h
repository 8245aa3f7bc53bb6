// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows program driven from outside, as a player drives it: a copy of quillom.exe with
// what it loads in a folder of its own, started as a process, its windows found by title, the
// mouse and keyboard through SendInput, and the screen read back through GDI.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "windows_support.h"

namespace quillom::test {

// Long enough for a first start on a busy machine under Wine, which loads every DLL anew.
inline constexpr std::chrono::milliseconds kProgramWait{60000};

// Checks `done` until it holds or `limit` has passed, sleeping a little between the checks;
// returns `done`. For what another process does, which sends this one no event.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kProgramWait);

// The profile file's bytes as the golden trace NAME in `traces` prints them (`> LINE` for
// each line ended by CR LF): what the program writes, the same on every platform.
std::string ProfileOfTrace(const std::filesystem::path& traces, const std::string& name);

// quillom.exe with its DLLs and plugins copied from the build into `folder` (made afresh).
void CopyProgram(const std::filesystem::path& folder);

// An image of part of the screen, 0x00RRGGBB per pixel, rows from the top.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Writes it as a 24-bit BMP file, for a person to look at.
    bool SaveBmp(const std::filesystem::path& path) const;
};

// The screen's pixels in `rect` (screen coordinates).
Capture CaptureScreen(const RECT& rect);

class RunningProgram {
public:
    // Starts `exe` with `arguments` (a command line's tail) in the executable's folder.
    explicit RunningProgram(const std::filesystem::path& exe, const std::wstring& arguments = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    DWORD Pid() const { return process_.dwProcessId; }

    // The program's visible top-level window titled `title`, once there; nullptr if it does
    // not come within `limit`.
    HWND WaitForWindow(const std::wstring& title, std::chrono::milliseconds limit = kProgramWait);
    // Its visible top-level window titled `title` now, or nullptr.
    HWND WindowTitled(const std::wstring& title) const;

    // Waits for the process to end; true with its exit status in `status` when it did.
    bool WaitForExit(DWORD& status, std::chrono::milliseconds limit = kProgramWait);
    // Ends the process outright, as the task manager does.
    void Terminate();

private:
    PROCESS_INFORMATION process_{};
};

// Runs `exe` with `arguments` to its end, its standard output read through a pipe into `out`;
// returns its exit status (~0u when it could not be started).
DWORD RunForOutput(const std::filesystem::path& exe, const std::wstring& arguments,
                   std::string& out);

// The screen rectangle of `window`'s client area at client position x, y, size w x h.
RECT ClientRect(HWND window, int x, int y, int w, int h);

// Puts `window` in front, as a click on its title would.
bool BringToFront(HWND window);

// A left click at the screen point x, y.
void ClickAt(int x, int y);
// A left click in the middle of `rect` (screen coordinates).
void ClickIn(const RECT& rect);
// A key typed: pressed and released.
void TypeKey(WORD vk);

} // namespace quillom::test
