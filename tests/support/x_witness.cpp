// SPDX-License-Identifier: GPL-3.0-or-later
// A test's own connection to an X server, watching what a host sent there.
#include "x_witness.h"

#include <algorithm>

namespace quillom::test {

// Settle and the state readers hand display_ to Xlib unchecked, so a caller tests display() for
// nullptr before using them.
XWitness::XWitness(Host* host) : display_(XOpenDisplay(nullptr)), host_(host) {}

XWitness::~XWitness() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void XWitness::Settle() const {
    if (host_ != nullptr) {
        Point p;
        host_->GetCursorPos(p);
    }
    // False keeps the events already queued on this connection for later reading.
    XSync(display_, False);
}

std::array<char, 32> XWitness::Keymap() const {
    std::array<char, 32> keys{};
    Settle();
    XQueryKeymap(display_, keys.data());
    return keys;
}

bool XWitness::KeyDown(KeyCode keycode) const {
    // Keycode 38 is byte 4, bit 6 (mask 64). A negative char still tests right for bit 7, as
    // promotion to int keeps its low eight bits.
    return (Keymap()[keycode / 8] & (1 << (keycode % 8))) != 0;
}

bool XWitness::AnyKeyDown() const {
    const std::array<char, 32> keys = Keymap();
    return std::any_of(keys.begin(), keys.end(), [](char byte) { return byte != 0; });
}

XWitness::PointerState XWitness::Pointer() const {
    Window root_return = None;
    Window child = None;
    int wx = 0;
    int wy = 0;
    PointerState s;
    Settle();
    // Only the root-relative position and the mask are kept; Xlib needs somewhere to put the rest.
    XQueryPointer(display_, root(), &root_return, &child, &s.x, &s.y, &wx, &wy, &s.mask);
    return s;
}

} // namespace quillom::test
