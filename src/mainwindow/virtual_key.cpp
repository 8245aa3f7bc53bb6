// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter from Qt's key events to virtual-key codes: the native fields where the platform
// fills them, else Qt's key.
#include "mainwindow/virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "keys/virtual_keys.h"
#include "keys/vk_keysym.h"

namespace quillom {

namespace {

// Turns a key event into one virtual-key code by trying its sources in order. A non-zero native
// key is the code itself on Windows and goes through VirtualKeyFromKeyEvent on X11; when that
// gives nothing, VirtualKeyFromQtKey works from Qt's key. It computes letters, digits and function
// keys by offset and searches the two constant tables for the rest. Throughout, 0 means "no code":
// it sends the search on to the next source, and from the last one it is the answer. No state is
// kept between calls.
struct KeyCode {
    int qt_key;
    int32_t vk;
};

// Keys of the main block and the navigation block.
constexpr KeyCode kMainKeys[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Clear, kVkClear},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},
    {Qt::Key_AltGr, kVkMenu},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Select, kVkSelect},
    {Qt::Key_Printer, kVkPrint},
    {Qt::Key_Execute, kVkExecute},
    {Qt::Key_Print, kVkSnapshot},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_Help, kVkHelp},
    {Qt::Key_Meta, kVkLWin},
    {Qt::Key_Super_L, kVkLWin},
    {Qt::Key_Super_R, kVkRWin},
    {Qt::Key_Menu, kVkApps},
    {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    {Qt::Key_Cancel, kVkCancel},
    // Symbols, by the key that carries them on a US keyboard.
    {Qt::Key_Semicolon, kVkOem1},
    {Qt::Key_Colon, kVkOem1},
    {Qt::Key_Equal, kVkOemPlus},
    {Qt::Key_Plus, kVkOemPlus},
    {Qt::Key_Comma, kVkOemComma},
    {Qt::Key_Less, kVkOemComma},
    {Qt::Key_Minus, kVkOemMinus},
    {Qt::Key_Underscore, kVkOemMinus},
    {Qt::Key_Period, kVkOemPeriod},
    {Qt::Key_Greater, kVkOemPeriod},
    {Qt::Key_Slash, kVkOem2},
    {Qt::Key_Question, kVkOem2},
    {Qt::Key_QuoteLeft, kVkOem3},
    {Qt::Key_AsciiTilde, kVkOem3},
    {Qt::Key_BracketLeft, kVkOem4},
    {Qt::Key_BraceLeft, kVkOem4},
    {Qt::Key_Backslash, kVkOem5},
    {Qt::Key_Bar, kVkOem5},
    {Qt::Key_BracketRight, kVkOem6},
    {Qt::Key_BraceRight, kVkOem6},
    {Qt::Key_Apostrophe, kVkOem7},
    {Qt::Key_QuoteDbl, kVkOem7},
    {Qt::Key_Exclam, VkOf('1')},
    {Qt::Key_At, VkOf('2')},
    {Qt::Key_NumberSign, VkOf('3')},
    {Qt::Key_Dollar, VkOf('4')},
    {Qt::Key_Percent, VkOf('5')},
    {Qt::Key_AsciiCircum, VkOf('6')},
    {Qt::Key_Ampersand, VkOf('7')},
    {Qt::Key_Asterisk, VkOf('8')},
    {Qt::Key_ParenLeft, VkOf('9')},
    {Qt::Key_ParenRight, VkOf('0')},
};

// Keys of the numeric keypad that differ from their main-block twins.
constexpr KeyCode kKeypadKeys[] = {
    {Qt::Key_Asterisk, kVkMultiply}, {Qt::Key_Plus, kVkAdd},      {Qt::Key_Minus, kVkSubtract},
    {Qt::Key_Period, kVkDecimal},    {Qt::Key_Comma, kVkDecimal}, {Qt::Key_Slash, kVkDivide},
    {Qt::Key_Enter, kVkReturn},      {Qt::Key_Return, kVkReturn},
};

// A linear search in which the first match wins, so a Qt key listed twice in one table would only
// ever give its first code. An entry must not carry the code 0, which callers read as not found.
int32_t Lookup(const KeyCode* begin, const KeyCode* end, int qt_key) {
    for (const KeyCode* k = begin; k != end; ++k) {
        if (k->qt_key == qt_key) {
            return k->vk;
        }
    }
    return 0;
}

} // namespace

// The ranges work because Qt's keys and the virtual-key codes both run consecutively there: Key_C
// is two past Key_A and gives kVkA + 2.
int32_t VirtualKeyFromQtKey(int qt_key, bool keypad) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        return kVkA + (qt_key - Qt::Key_A);
    }
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        // The keypad's digits have codes of their own: Key_5 gives kVkNumpad0 + 5 with `keypad`
        // set and kVk0 + 5 without.
        return (keypad ? kVkNumpad0 : kVk0) + (qt_key - Qt::Key_0);
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
        return kVkF1 + (qt_key - Qt::Key_F1);
    }
    // The keypad table must come first, since the main table also holds plus, minus and others:
    // keypad plus is kVkAdd, not kVkOemPlus. A keypad key missing here, such as Home, falls
    // through to the main table.
    if (keypad) {
        if (const int32_t vk = Lookup(std::begin(kKeypadKeys), std::end(kKeypadKeys), qt_key)) {
            return vk;
        }
    }
    return Lookup(std::begin(kMainKeys), std::end(kMainKeys), qt_key);
}

NativeKeys NativeKeysOfPlatform() {
#if defined(Q_OS_WIN)
    return NativeKeys::WindowsVirtualKey;
#else
    // Any platform plugin other than xcb, Wayland's included, counts as having no usable native
    // fields, so its keys are found through Qt's key.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? NativeKeys::X11Keysym
                                                                   : NativeKeys::None;
#endif
}

int32_t VirtualKeyOf(const QKeyEvent& event, NativeKeys native) {
    const quint32 native_key = event.nativeVirtualKey();
    // An event without a native key, such as one built from a Qt key alone, skips the native step
    // on every platform.
    if (native_key != 0) {
        if (native == NativeKeys::WindowsVirtualKey) {
            return int32_t(native_key);
        }
        if (native == NativeKeys::X11Keysym) {
            // A keysym that gives no code is not final: Qt's key still gets its turn below.
            if (const int32_t vk = VirtualKeyFromKeyEvent(native_key, event.nativeScanCode())) {
                return vk;
            }
        }
    }
    return VirtualKeyFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

int32_t VirtualKeyOf(const QKeyEvent& event) {
    return VirtualKeyOf(event, NativeKeysOfPlatform());
}

} // namespace quillom
