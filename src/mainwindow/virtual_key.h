// SPDX-License-Identifier: GPL-3.0-or-later
// Which Windows virtual-key code a Qt key event stands for. Every key box binds through this
// one function, so the platform differences live here only.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace quillom {

// What a key event's native fields carry.
enum class NativeKeys : uint8_t {
    None,              // nothing usable (the offscreen platform of the tests)
    WindowsVirtualKey, // Windows: the native virtual key is the code itself
    X11Keysym,         // X11: the native virtual key is the keysym, the scan code the keycode
};

// What the running platform's key events carry.
NativeKeys NativeKeysOfPlatform();

// The virtual-key code of the key in `event`, or 0 when it has none. From the native fields
// where they carry one (on X11 through the key table the Linux host sends by, so that a captured
// key is sent as the same key); otherwise from Qt's key and the keypad modifier.
int32_t VirtualKeyOf(const QKeyEvent& event, NativeKeys native);
int32_t VirtualKeyOf(const QKeyEvent& event);

// The virtual-key code of a Qt::Key as a US keyboard has it; `keypad` for keys of the numeric
// keypad. Shifted symbols give the code of the key that carries them ('!' gives the 1 key).
// 0 for a key without a code.
int32_t VirtualKeyFromQtKey(int qt_key, bool keypad);

} // namespace quillom
