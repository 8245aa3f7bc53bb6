// SPDX-License-Identifier: GPL-3.0-or-later
// A test's own connection to an X server, to watch what a host sent there: the keys held, the
// pointer and its buttons. Requests on two connections are not ordered, so before it looks, the
// witness waits until the server has handled all that the host it follows sent: a round trip on
// the host's connection (GetCursorPos) does that.
#pragma once

#include <array>

#include <X11/Xlib.h>

#include "host/host.h"

namespace quillom::test {

class XWitness {
public:
    // Connects to DISPLAY; display() is nullptr when that fails. `host`: the host to follow.
    explicit XWitness(Host* host = nullptr);
    ~XWitness();
    XWitness(const XWitness&) = delete;
    XWitness& operator=(const XWitness&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    // Follows `host` from now on (nullptr: none).
    void Follow(Host* host) { host_ = host; }

    // Returns once the server has handled all that the followed host and this connection sent.
    void Settle() const;

    // The keys down on the server, a bit for each keycode.
    std::array<char, 32> Keymap() const;
    bool KeyDown(KeyCode keycode) const;
    bool AnyKeyDown() const;

    struct PointerState {
        int x = 0;
        int y = 0;
        unsigned mask = 0; // the buttons and modifiers down
    };
    // The pointer on the root window.
    PointerState Pointer() const;

private:
    Display* display_;
    Host* host_;
};

} // namespace quillom::test
