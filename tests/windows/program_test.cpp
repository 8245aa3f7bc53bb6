// SPDX-License-Identifier: GPL-3.0-or-later
// quillom.exe as a Windows player meets it, driven from another process: its window and the
// Chinese texts drawn in it, a key typed into a key box, 保存设置 writing the profile beside
// the program (the bytes the golden trace prints, the same as on Linux), the help window, the
// close while simulating, and the session's end; from a folder with a Latin name and one with a
// Chinese name. With the Wine prefix's test pad (pad_test.sh), a pad read as a Windows program
// reads it: a plain joystick, whose stick places the cursor and whose button holds its key, and
// which the program ended outright leaves nothing down; and a pad with the XInput face most
// Windows players' pads have, read in the standard layout with both triggers as two keys, and
// found again when it comes back or comes late. A stand-in game window gets the keys with their
// scan codes and the clicks, from this program and from the Linux program beside it on the same
// X server (linux_beside_wine_test.sh).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_window.h"
#include "program_driver.h"

#include <mmsystem.h>
#include <xinput.h>

namespace quillom::test {
namespace {

namespace fs = std::filesystem;

const wchar_t kTitle[] = L"Quillom_V1.07";
const wchar_t kHelpTitle[] = L"快捷键说明";
const wchar_t kBoxTitle[] = L"Quillom";

// The places of the window's controls, in client pixels.
constexpr RECT kTextK0{432, 56, 432 + 41, 56 + 18};
constexpr RECT kCommandSave{632, 520, 632 + 73, 520 + 25};
constexpr RECT kCommand3{176, 16, 176 + 73, 16 + 25};
constexpr RECT kCommand4{264, 16, 264 + 73, 16 + 25};
// Inside the frame at 8, 48: "远程英雄模式" and the status line.
constexpr RECT kCheckYc{8 + 168, 48 + 293, 8 + 168 + 121, 48 + 293 + 19};
constexpr RECT kLabelInf{8 + 8, 48 + 456, 8 + 8 + 321, 48 + 456 + 39};

// The profile after EditProfile and 保存设置, as the golden trace prints it.
std::string ExpectedProfile() {
    return ProfileOfTrace(QUILLOM_TRACES_DIR, "save-edits");
}

int Luminance(uint32_t p) {
    return int((p >> 16 & 0xff) * 3 + (p >> 8 & 0xff) * 6 + (p & 0xff)) / 10;
}

// How many pairs of the `count` character cells of the dark text in `capture` look alike (less
// than a tenth of their pixels differ), and the width of the text. A font that lacks the
// characters draws the same box for each of them.
struct Glyphs {
    int width = 0;
    int alike_pairs = 0;
};
Glyphs CompareGlyphs(const Capture& capture, int count) {
    constexpr int kInset = 4; // inside the control's border
    int left = capture.width;
    int right = -1;
    int top = capture.height;
    int bottom = -1;
    auto ink = [&](int x, int y) { return Luminance(capture.At(x, y)) < 110; };
    for (int y = kInset; y < capture.height - kInset; ++y) {
        for (int x = kInset; x < capture.width - kInset; ++x) {
            if (ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Glyphs glyphs;
    if (right < left) {
        return glyphs;
    }
    glyphs.width = right - left + 1;
    const int cell = glyphs.width / count;
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            int differ = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = 0; x < cell; ++x) {
                    differ += ink(left + a * cell + x, y) != ink(left + b * cell + x, y);
                }
            }
            if (differ * 10 < cell * (bottom - top + 1)) {
                ++glyphs.alike_pairs;
            }
        }
    }
    return glyphs;
}

// Whether the status line shows a text: the game detection has run, and with "不进入游戏也
// 模拟" ticked (the default profile) the program is simulating.
bool StatusShown(HWND window) {
    const RECT r = ClientRect(window, kLabelInf.left, kLabelInf.top,
                              kLabelInf.right - kLabelInf.left, kLabelInf.bottom - kLabelInf.top);
    const Capture c = CaptureScreen(r);
    const uint32_t background = c.At(4, 4);
    for (int y = 4; y < c.height - 4; ++y) {
        for (int x = 4; x < c.width - 4; ++x) {
            if (std::abs(Luminance(c.At(x, y)) - Luminance(background)) > 60) {
                return true;
            }
        }
    }
    return false;
}

class WindowsProgram : public testing::Test {
protected:
    // A fresh copy of the program in `name` under the build, started, its window in front;
    // with `profile`, that profile beside it. With QUILLOM_PROGRAM_FOLDER set, the program in
    // that folder (an unpacked package) as it stands instead.
    void Start(const fs::path& name, const std::string& profile = {},
               const std::wstring& arguments = {}) {
        if (const wchar_t* given = _wgetenv(L"QUILLOM_PROGRAM_FOLDER"); given && *given) {
            folder_ = given;
        } else {
            folder_ = ExecutableFolder().parent_path() / "program-runs" / name;
            CopyProgram(folder_);
        }
        if (!profile.empty()) {
            std::ofstream(folder_ / "TheSets.txt", std::ios::binary) << profile;
        }
        program_ = std::make_unique<RunningProgram>(folder_ / "quillom.exe", arguments);
        ASSERT_TRUE(program_->Started());
        window_ = program_->WaitForWindow(kTitle);
        ASSERT_NE(window_, nullptr) << "no window titled Quillom_V1.07";
        ASSERT_TRUE(BringToFront(window_));
    }

    RECT Control(const RECT& r) const {
        return ClientRect(window_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // The profile edited as a player would: F5 typed into the key box of button 1, then
    // "远程英雄模式" ticked, and the tick seen. Windows hands a window its posted and sent
    // messages before its input, so a close asked for with one could overtake the typing: the
    // tick, drawn only once the click that follows the key is handled, shows that the key was.
    void EditProfile() {
        const RECT tick = Control(kCheckYc);
        ClickIn(Control(kTextK0));
        TypeKey(VK_F5);
        // The pointer over the box first, and its hover drawn to the end (the style fades it
        // in): otherwise a busy machine may show the hover before the click is handled, and it
        // would pass for the tick.
        const std::vector<uint32_t> away = CaptureScreen(tick).pixels;
        ::SetCursorPos((tick.left + tick.right) / 2, (tick.top + tick.bottom) / 2);
        const auto since = std::chrono::steady_clock::now();
        std::vector<uint32_t> before = away;
        WaitUntil(
            [&] {
                const std::vector<uint32_t> first = CaptureScreen(tick).pixels;
                ::Sleep(150);
                before = CaptureScreen(tick).pixels;
                return before == first &&
                       (before != away ||
                        std::chrono::steady_clock::now() - since > std::chrono::seconds(1));
            },
            std::chrono::milliseconds(5000));
        ClickIn(tick);
        EXPECT_TRUE(WaitUntil([&] { return CaptureScreen(tick).pixels != before; }))
            << "远程英雄模式 was not ticked";
    }

    fs::path Profile() const { return folder_ / "TheSets.txt"; }

    // Whether the profile file comes to hold `expected`, which is never empty: a golden trace
    // that printed no file would otherwise pass for a missing one.
    bool ProfileIs(const std::string& expected) const {
        return !expected.empty() && WaitUntil([&] { return FileBytes(Profile()) == expected; });
    }

    fs::path folder_;
    std::unique_ptr<RunningProgram> program_;
    HWND window_ = nullptr;
};

TEST_F(WindowsProgram, ShowsItsWindowWithTheChineseTextsDrawn) {
    ASSERT_NO_FATAL_FAILURE(Start("texts"));
    // Drawn once the button shows its face, lighter than its text.
    Capture save;
    EXPECT_TRUE(WaitUntil([&] {
        save = CaptureScreen(Control(kCommandSave));
        return Luminance(save.At(save.width / 2, 2)) > 128;
    })) << "the window was never drawn";
    RECT client{};
    ::GetClientRect(window_, &client);
    // For a person to look at: the whole window as drawn.
    CaptureScreen(Control(client)).SaveBmp(folder_ / "window.bmp");

    const Glyphs glyphs = CompareGlyphs(save, 4);
    // "保存设置": four distinct characters, each about as wide as the font is high.
    EXPECT_GE(glyphs.width, 36) << "no text drawn on 保存设置";
    EXPECT_EQ(glyphs.alike_pairs, 0) << "the characters of 保存设置 are drawn alike (boxes?)";
}

// A key typed into a key box binds by its virtual-key code, and 保存设置 writes the profile
// beside the program with the same bytes as on Linux; also from a folder named in Chinese.
class WindowsProgramFolder : public WindowsProgram,
                             public testing::WithParamInterface<const wchar_t*> {};

TEST_P(WindowsProgramFolder, KeyTypedBindsAndSaveWritesTheProfileBesideTheProgram) {
    ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
    EditProfile();
    ClickIn(Control(kCommandSave));
    EXPECT_TRUE(ProfileIs(ExpectedProfile())) << FileBytes(Profile());
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowsProgramFolder,
                         testing::Values(L"save", L"游戏 副本\\Quillom"));

TEST_F(WindowsProgram, HelpWindowOpensFromItsButton) {
    ASSERT_NO_FATAL_FAILURE(Start("help"));
    ClickIn(Control(kCommand4));
    EXPECT_NE(program_->WaitForWindow(kHelpTitle), nullptr);
    // The main window stays usable beside it.
    EXPECT_NE(program_->WindowTitled(kTitle), nullptr);
}

TEST_F(WindowsProgram, CloseWhileSimulatingAsksAndSaves) {
    ASSERT_NO_FATAL_FAILURE(Start("close"));
    ASSERT_TRUE(WaitUntil([&] { return StatusShown(window_); })) << "no status line";
    EditProfile();
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    const HWND box = program_->WaitForWindow(kBoxTitle);
    ASSERT_NE(box, nullptr) << "the close did not ask";
    // The profile is written before the question.
    EXPECT_TRUE(ProfileIs(ExpectedProfile())) << FileBytes(Profile());
    ASSERT_TRUE(BringToFront(box));
    TypeKey(VK_RETURN); // Yes, the default
    DWORD status = 1;
    ASSERT_TRUE(program_->WaitForExit(status));
    EXPECT_EQ(status, 0u);
}

TEST_F(WindowsProgram, SessionEndClosesWithoutQuestionAndSaves) {
    ASSERT_NO_FATAL_FAILURE(Start("session"));
    ASSERT_TRUE(WaitUntil([&] { return StatusShown(window_); })) << "no status line";
    EditProfile();
    // What Windows sends at a log-off or shutdown: may the session end, then it ends.
    DWORD_PTR may_end = 0;
    ASSERT_NE(::SendMessageTimeoutW(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, 30000, &may_end),
              0);
    EXPECT_EQ(may_end, TRUE);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 30000,
                          &ignored);
    bool asked = false;
    DWORD status = 1;
    EXPECT_TRUE(WaitUntil([&] {
        asked = asked || program_->WindowTitled(kBoxTitle) != nullptr;
        return program_->WaitForExit(status, std::chrono::milliseconds(0));
    }));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(ProfileIs(ExpectedProfile())) << FileBytes(Profile());
}

// --record on Windows: a key typed into a key box, a box ticked, the profile saved, the close
// asked and confirmed. The trace replays here with what the session said and the profile it
// saved; recorded_session_test.sh replays the same file on Linux.
TEST_F(WindowsProgram, RecordsASessionThatReplays) {
    ASSERT_NO_FATAL_FAILURE(Start("record", {}, L"--record=session.trace"));
    ASSERT_TRUE(WaitUntil([&] { return StatusShown(window_); })) << "no status line";
    EditProfile();
    ClickIn(Control(kCommandSave));
    ASSERT_TRUE(ProfileIs(ExpectedProfile())) << FileBytes(Profile());
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    const HWND box = program_->WaitForWindow(kBoxTitle);
    ASSERT_NE(box, nullptr) << "the close did not ask";
    ASSERT_TRUE(BringToFront(box));
    TypeKey(VK_RETURN);
    DWORD status = 1;
    ASSERT_TRUE(program_->WaitForExit(status));
    EXPECT_EQ(status, 0u);

    const std::string trace = FileBytes(folder_ / "session.trace");
    EXPECT_NE(trace.find("\nkey TextK(0) 116\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("\ncheck CheckYc 1\n"), std::string::npos) << trace;
    std::string out;
    EXPECT_EQ(RunForOutput(ExecutableFolder() / "quillom-replay.exe",
                           L"\"" + (folder_ / "session.trace").wstring() + L"\"", out),
              0u)
        << out << trace;
    std::string listing;
    std::istringstream profile(ExpectedProfile());
    for (std::string line; std::getline(profile, line);) {
        listing += "> " + line.substr(0, line.size() - 1) + "\n";
    }
    EXPECT_EQ(out, "ask 模拟进行中，确认要退出吗？\nexit\n" + listing) << trace;
}

// --diagnose names the system and, under Wine, Wine's version.
TEST(WindowsProgramCommandLine, DiagnoseSaysWhichWindowsAndWine) {
    std::string out;
    EXPECT_EQ(RunForOutput(ExecutableFolder() / "quillom.exe", L"--diagnose", out), 0u) << out;
    const bool wine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    for (const char* line :
         {"quillom 1.07\r\n", "\r\nsession: the Windows desktop\r\n",
          "\r\nWindows: ", wine ? "\r\nWine: yes, " : "\r\nWine: no\r\n", "\r\npad 0: no pad\r\n",
          "\r\nprofile reads: ", "\r\nsingle instance: "}) {
        EXPECT_NE(out.find(line), std::string::npos) << "no '" << line << "' in:\n" << out;
    }
}

// The answers that need no window, as a command prompt (or a script redirecting them) gets them.
TEST(WindowsProgramCommandLine, AnswersWithoutAWindow) {
    const struct {
        const wchar_t* arguments;
        const char* out;
        DWORD status;
    } cases[] = {
        {L"--version", "quillom 1.07\r\n", 0},
        {L"--list-pads", "0: no pad\r\n1: no pad\r\n2: no pad\r\n3: no pad\r\n", 0},
        {L"--frobnicate", "", 2},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(RunForOutput(ExecutableFolder() / "quillom.exe", c.arguments, out), c.status)
            << c.arguments;
        EXPECT_EQ(out, c.out);
    }
}

// What Explorer shows of quillom.exe: its icon, and its version in the file's properties.
TEST(WindowsProgramFile, CarriesItsIconAndVersion) {
    const std::wstring exe = (ExecutableFolder() / "quillom.exe").wstring();
    HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
        << "no icon"; // RT_GROUP_ICON
    ::FreeLibrary(module);

    std::vector<char> info(::GetFileVersionInfoSizeW(exe.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, DWORD(info.size()), info.data()));
    wchar_t* version = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\ProductVersion",
                                 reinterpret_cast<void**>(&version), &length));
    EXPECT_EQ(std::wstring(version), L"1.07");
}

// A test pad moved through a pair of pipes that two variables name (their Windows paths): one
// takes requests ("axis A V", "button B 0|1", "hat V", "rest", "unplug", "plug"), the other
// answers "applied NS" to each, after a first "ready" once the pad is attached.
class PipePad {
public:
    PipePad(const wchar_t* in_variable, const wchar_t* out_variable) {
        const wchar_t* in = _wgetenv(in_variable);
        const wchar_t* out = _wgetenv(out_variable);
        if (in == nullptr || out == nullptr) {
            return;
        }
        in_ = ::CreateFileW(in, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        out_ = ::CreateFileW(out, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        ready_ =
            in_ != INVALID_HANDLE_VALUE && out_ != INVALID_HANDLE_VALUE && ReadLine() == "ready";
    }
    ~PipePad() {
        for (HANDLE h : {in_, out_}) {
            if (h != INVALID_HANDLE_VALUE) {
                ::CloseHandle(h);
            }
        }
    }
    PipePad(const PipePad&) = delete;
    PipePad& operator=(const PipePad&) = delete;

    bool Available() const { return ready_; }

    // Sends `request`; true once it is applied.
    bool Request(const std::string& request) {
        const std::string line = request + "\n";
        DWORD written = 0;
        const bool applied = ::WriteFile(in_, line.data(), DWORD(line.size()), &written, nullptr) &&
                             ReadLine().rfind("applied ", 0) == 0;
        replugged_ = replugged_ || (applied && request == "plug");
        return applied;
    }
    // Plugged in again since the start.
    bool Replugged() const { return replugged_; }

private:
    std::string ReadLine() {
        std::string line;
        char c = 0;
        DWORD n = 0;
        while (::ReadFile(out_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    HANDLE in_ = INVALID_HANDLE_VALUE;
    HANDLE out_ = INVALID_HANDLE_VALUE;
    bool ready_ = false;
    bool replugged_ = false;
};

// The test pad that tests/support/wine_pad_preload.cpp attaches in the Wine prefix's pad
// driver, moved through the pipes that QUILLOM_WINE_PAD_IN and _OUT name, of the kind that
// QUILLOM_WINE_PAD_KIND names. One for the process: the pad says "ready" once. This process's
// own XInput does not see such a pad come back under Wine once it was unplugged (that of a
// process started afterwards does), so after a replug only the program tells whether the pad
// is there.
class WinePad : public PipePad {
public:
    static WinePad& Get() {
        static WinePad pad;
        return pad;
    }

    // "joystick" or "xinput".
    std::string Kind() const {
        const char* kind = std::getenv("QUILLOM_WINE_PAD_KIND");
        return kind != nullptr && *kind != '\0' ? kind : "joystick";
    }

    // Whether Windows has the pad, as the program will find it once it looks: an XInput pad
    // in XInput's first slot, a joystick at winmm's id 0 (winmm looks for pads again only now
    // and then, so it is not asked about an XInput pad that comes and goes).
    static bool Visible() {
        if (Get().Kind() == "xinput") {
            XINPUT_STATE state{};
            return ::XInputGetState(0, &state) == ERROR_SUCCESS;
        }
        JOYINFOEX info{};
        info.dwSize = sizeof info;
        info.dwFlags = JOY_RETURNALL;
        return ::joyGetPosEx(0, &info) == JOYERR_NOERROR;
    }

private:
    WinePad() : PipePad(L"QUILLOM_WINE_PAD_IN", L"QUILLOM_WINE_PAD_OUT") {}
};

constexpr int kKey1 = '1'; // button 1's key in the default profile
constexpr int kKey3 = '3'; // button 3's: the south face button's (A) in the standard layout

// What a game that reads scan codes and raw input sees of a pad's mapper: the stand-in game,
// over the whole screen and in front, gets the key of the south face button (A, button 0 of
// `pad`), 3, with the key's scan code, as typed, and the right button that the aim stick
// (its horizontal axis is `pad`'s axis `aim_x`) holds.
void ExpectTheGameReached(PipePad& pad, int aim_x) {
    GameWindow game(L"暗黑破壞神III",
                    {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
    ASSERT_TRUE(game.BringToFront());
    constexpr std::chrono::milliseconds kLimit{10000};

    ASSERT_TRUE(pad.Request("button 0 1"));
    ASSERT_TRUE(game.WaitFor(WM_KEYDOWN, kKey3, kLimit)) << "no key-down of 3";
    ASSERT_TRUE(pad.Request("button 0 0"));
    ASSERT_TRUE(game.WaitFor(WM_KEYUP, kKey3, kLimit)) << "no key-up of 3";
    constexpr int kScan3 = 0x04; // the 3 key's scan code
    for (UINT id : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
        const GameWindow::Message* m = game.Find(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((m->l >> 16) & 0xFF, kScan3) << "message " << id;
    }
    for (bool up : {false, true}) {
        const GameWindow::RawKey* raw = game.WaitForRawKey(kKey3, up);
        ASSERT_NE(raw, nullptr) << (up ? "no raw key-up" : "no raw key-down");
        EXPECT_EQ(raw->make_code, kScan3);
    }

    const std::string aim = "axis " + std::to_string(aim_x);
    ASSERT_TRUE(pad.Request(aim + " 32767"));
    EXPECT_TRUE(GameWindow::Pump([&] { return game.Find(WM_RBUTTONDOWN) != nullptr; }, kLimit))
        << "no right button down";
    ASSERT_TRUE(pad.Request(aim + " 0"));
    EXPECT_TRUE(GameWindow::Pump([&] { return game.Find(WM_RBUTTONUP) != nullptr; }, kLimit))
        << "no right button up";
    for (USHORT flag : {USHORT(RI_MOUSE_RIGHT_BUTTON_DOWN), USHORT(RI_MOUSE_RIGHT_BUTTON_UP)}) {
        EXPECT_TRUE(std::find(game.raw_buttons.begin(), game.raw_buttons.end(), flag) !=
                    game.raw_buttons.end())
            << "no raw input of the right button: " << flag;
    }
}

// The default profile with the trigger keys bound: F to the left trigger, G to the right.
std::string ProfileWithTriggerKeys() {
    std::string profile = ProfileOfTrace(QUILLOM_TRACES_DIR, "startup-defaults");
    // The trigger keys are the 46th line's two items.
    size_t at = 0;
    for (int line = 1; line < 46 && at != std::string::npos; ++line) {
        at = profile.find("\r\n", at);
        at = at == std::string::npos ? at : at + 2;
    }
    const size_t end = at == std::string::npos ? at : profile.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "the default profile has fewer than 46 lines";
    if (end != std::string::npos) {
        EXPECT_EQ(profile.substr(at, end - at), "0,0");
        profile.replace(at, end - at, "70,71");
    }
    return profile;
}

// The program with the pad at rest, found by it at start-up, and simulating; for the tests of
// the pad kind `kind`.
class WindowsProgramWithPad : public WindowsProgram {
protected:
    void StartWithPad(const std::string& kind, const std::string& profile = {}) {
        if (_wgetenv(L"QUILLOM_WINE_PAD_IN") == nullptr) {
            GTEST_SKIP() << "no test pad: these run in pad_test.sh's Wine prefix";
        }
        if (pad.Kind() != kind) {
            GTEST_SKIP() << "for the " << kind << " test pad; this prefix has the " << pad.Kind();
        }
        ASSERT_TRUE(pad.Available()) << "the test pad did not answer";
        ASSERT_TRUE(pad.Request("rest"));
        if (!pad.Replugged()) {
            ASSERT_TRUE(WaitUntil(&WinePad::Visible)) << "Windows does not see the test pad";
        }
        // A folder of each test's own: the guard of the one before may still be ending.
        ASSERT_NO_FATAL_FAILURE(
            Start(testing::UnitTest::GetInstance()->current_test_info()->name(), profile));
        ASSERT_TRUE(WaitUntil([&] { return StatusShown(window_); })) << "no status line";
    }
    void TearDown() override {
        if (pad.Available()) {
            pad.Request("plug"); // refused while plugged in
            pad.Request("rest");
        }
    }

    // The move stick full right: the cursor on the walk circle, right of the screen's centre.
    void StickPlacesTheCursor() {
        RECT clip{};
        ::GetClipCursor(&clip);
        const LONG centre_x = clip.right / 2;
        const LONG centre_y = clip.bottom / 2 - 40;
        ASSERT_TRUE(pad.Request("axis 0 32767"));
        POINT at{};
        EXPECT_TRUE(WaitUntil([&] {
            ::GetCursorPos(&at);
            return at.y == centre_y && at.x > centre_x;
        })) << "cursor at "
            << at.x << "," << at.y;
        ASSERT_TRUE(pad.Request("axis 0 0"));
    }

    // `request` holds key `vk` and no key of `others`; `undo` lets go of it.
    void Holds(const std::string& request, const std::string& undo, int vk,
               std::initializer_list<int> others = {}) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(pad.Request(request));
        EXPECT_TRUE(WaitUntil([vk] { return KeyIsDown(vk); })) << "key " << vk << " not down";
        for (int other : others) {
            EXPECT_FALSE(KeyIsDown(other)) << "key " << other << " down too";
        }
        ASSERT_TRUE(pad.Request(undo));
        EXPECT_TRUE(WaitUntil([vk] { return !KeyIsDown(vk); })) << "key " << vk << " stays down";
    }

    WinePad& pad = WinePad::Get();
};

class WindowsProgramPad : public WindowsProgramWithPad {
protected:
    void SetUp() override { StartWithPad("joystick"); }
};

TEST_F(WindowsProgramPad, StickPlacesTheCursorAndButtonHoldsItsKey) {
    ASSERT_NO_FATAL_FAILURE(StickPlacesTheCursor());
    Holds("button 0 1", "button 0 0", kKey1);
}

TEST_F(WindowsProgramPad, EndedOutrightLeavesNothingDown) {
    ASSERT_TRUE(pad.Request("button 0 1"));
    ASSERT_TRUE(WaitUntil([] { return KeyIsDown(kKey1); })) << "button 1 does not hold key 1";
    program_->Terminate();
    // The guard lets go of it; the pad's button is still held.
    EXPECT_TRUE(WaitUntil([] { return !KeyIsDown(kKey1); })) << "key 1 stays down";
}

// The XInput pad's controls as the preload numbers them: axes left X, left Y, left trigger,
// right X, right Y, right trigger; button 0 is A.
class WindowsProgramXInputPad : public WindowsProgramWithPad {
protected:
    void SetUp() override { StartWithPad("xinput", ProfileWithTriggerKeys()); }
};

TEST_F(WindowsProgramXInputPad, ReadInTheStandardLayoutWithBothTriggersApart) {
    ASSERT_NO_FATAL_FAILURE(StickPlacesTheCursor());
    // Each trigger holds its own key, the other's stays up.
    Holds("axis 2 32767", "axis 2 -32768", 'F', {'G'});
    Holds("axis 5 32767", "axis 5 -32768", 'G', {'F'});
    // A is button 3 by its place, as on Linux; the D-pad's right holds its key C.
    Holds("button 0 1", "button 0 0", kKey3, {kKey1});
    Holds("hat 2", "hat 0", 'C');
}

// A game that reads scan codes and raw input gets A's key and the aim stick's right button as
// a keyboard and a mouse would send them (the aim stick's horizontal axis is the pad's fourth).
TEST_F(WindowsProgramXInputPad, ReachesTheGameAsAKeyboardAndAMouseWould) {
    ExpectTheGameReached(pad, 3);
}

// The Linux program, run by a Linux player beside a game that Wine runs on the same X server:
// the game gets the same keys, scan codes and clicks. linux_beside_wine_test.sh starts the
// Linux program with a pad of its test preload (SDL's axis order of a game controller: the aim
// stick's horizontal axis is the third) whose pipes QUILLOM_LINUX_PAD_IN and _OUT name.
TEST(LinuxProgramBesideTheGame, ReachesTheGameAsAKeyboardAndAMouseWould) {
    if (_wgetenv(L"QUILLOM_LINUX_PAD_IN") == nullptr) {
        GTEST_SKIP() << "no Linux program: this runs in linux_beside_wine_test.sh";
    }
    PipePad pad(L"QUILLOM_LINUX_PAD_IN", L"QUILLOM_LINUX_PAD_OUT");
    ASSERT_TRUE(pad.Available()) << "the Linux program's pad did not answer";
    ExpectTheGameReached(pad, 2);
}

// A pad plugged in again starts at rest, and Wine's readers (XInput's among them) open it a
// moment after it arrived: a report sent before that reaches none of them, and an XInput pad
// reports only changes. So, as a player would after plugging a pad in, `press` is repeated (with
// `release` between) until `done`, which one read of the pad by the program brings about.
bool RepeatUntilTheProgramReacts(PipePad& pad, const std::string& press, const std::string& release,
                                 const std::function<bool()>& done,
                                 const std::function<void()>& between = {}) {
    return WaitUntil([&] {
        if (between) {
            between();
        }
        if (!pad.Request(press)) {
            return false;
        }
        if (WaitUntil(done, std::chrono::milliseconds(1000))) {
            return true;
        }
        (void)pad.Request(release);
        return false;
    });
}

// Lost, then back: the same id answers again and the program reads it without being asked to
// look, asleep as it is between the pad's reports.
TEST_F(WindowsProgramXInputPad, FoundAgainWhenItComesBack) {
    ASSERT_TRUE(pad.Request("unplug"));
    ASSERT_TRUE(WaitUntil([] { return !WinePad::Visible(); })) << "the pad did not go";
    ASSERT_TRUE(pad.Request("plug"));
    EXPECT_TRUE(RepeatUntilTheProgramReacts(pad, "button 0 1", "button 0 0", [] {
        return KeyIsDown(kKey3);
    })) << "A does not hold its key once the pad is back";
    ASSERT_TRUE(pad.Request("button 0 0"));
    EXPECT_TRUE(WaitUntil([] { return !KeyIsDown(kKey3); })) << "3 stays down";
}

TEST_F(WindowsProgramXInputPad, PluggedInLateIsFoundByLookingAgain) {
    // Started without the pad, which comes afterwards: "重新检测" finds it.
    program_->Terminate();
    ASSERT_TRUE(pad.Request("unplug"));
    ASSERT_TRUE(WaitUntil([] { return !WinePad::Visible(); })) << "the pad did not go";
    ASSERT_NO_FATAL_FAILURE(Start("late", ProfileWithTriggerKeys()));
    ASSERT_TRUE(pad.Request("plug"));
    // SDL looks at the devices again a moment after Windows announced the new one: until then
    // a click finds nothing, so it is clicked again until the pad drives the program. With a
    // button: the selection takes the triggers' rests as it reads them, and a trigger pulled
    // in one round could reach the program only as the next round's click selects the pad.
    EXPECT_TRUE(RepeatUntilTheProgramReacts(
        pad, "button 0 1", "button 0 0", [] { return KeyIsDown(kKey3); },
        [&] { ClickIn(Control(kCommand3)); }))
        << "the pad plugged in late drives nothing after 重新检测";
    ASSERT_TRUE(pad.Request("button 0 0"));
    EXPECT_TRUE(WaitUntil([] { return !KeyIsDown(kKey3); })) << "3 stays down";
    Holds("axis 5 32767", "axis 5 -32768", 'G', {'F'});
}

} // namespace
} // namespace quillom::test
