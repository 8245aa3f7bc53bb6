// Which Windows virtual-key code a Qt key event stands for. Every key box binds through this
// one function, so the platform differences live here only.
#pragma once

#include <cstdint>

class QKeyEvent;

namespace quillom {

// The virtual-key code of the key in `event`, or 0 when it has none.
// - Windows: the event's native virtual key is that code.
// - X11: the native virtual key is the keysym and the native scan code the keycode, which the
//   Linux host's key table turns into the code.
// - Elsewhere (the offscreen platform of the tests) and for a keysym without a code: the code
//   from Qt's key and the keypad modifier (VirtualKeyFromQtKey).
int32_t VirtualKeyOf(const QKeyEvent& event);

// The virtual-key code of a Qt::Key as a US keyboard has it; `keypad` for keys of the numeric
// keypad. Shifted symbols give the code of the key that carries them ('!' gives the 1 key).
// 0 for a key without a code.
int32_t VirtualKeyFromQtKey(int qt_key, bool keypad);

} // namespace quillom
