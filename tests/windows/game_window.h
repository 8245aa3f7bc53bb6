// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the game: a top-level window of the test's own that records what a game would
// see of the keys and clicks sent to it, as window messages and as the keyboard's and the
// mouse's raw input (games that read scan codes go by either).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "windows_support.h"

namespace quillom::test {

class GameWindow {
public:
    struct Message {
        UINT id = 0;
        WPARAM w = 0;
        LPARAM l = 0;
    };
    struct RawKey {
        USHORT vk = 0;
        USHORT make_code = 0;
        USHORT flags = 0; // RI_KEY_BREAK, RI_KEY_E0
    };

    // A window titled `title` at `place` (screen pixels), not yet shown; its creation and the
    // raw input's registration are checked with gtest.
    explicit GameWindow(const std::wstring& title,
                        const RECT& place = {kLeft, kTop, kLeft + kWidth, kTop + kHeight});
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    HWND Handle() const { return handle_; }

    // Shows the window and makes it the foreground window with the keyboard focus.
    bool BringToFront();

    // Handles waiting messages until `done` holds or `limit` has passed; returns `done`.
    static bool Pump(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    // Waits for a message `id` carrying `w`; true when it came.
    bool WaitFor(UINT id, WPARAM w,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    // The first message `id` recorded, or nullptr.
    const Message* Find(UINT id) const;
    // Waits for the raw input of key `vk` going down (or up, with `up`); nullptr if none came.
    const RawKey* WaitForRawKey(USHORT vk, bool up);

    std::vector<Message> messages;
    std::vector<RawKey> raw_keys;
    // The mouse's raw button flags (RI_MOUSE_*), one entry a report that had any.
    std::vector<USHORT> raw_buttons;

    static constexpr int kLeft = 100;
    static constexpr int kTop = 80;
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 360;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT id, WPARAM w, LPARAM l);
    void TakeRawInput(HRAWINPUT input);

    HWND handle_ = nullptr;
};

} // namespace quillom::test
