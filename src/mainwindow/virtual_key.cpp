// The adapter from Qt's key events to virtual-key codes: the native fields where the platform
// fills them, else Qt's key.
#include "mainwindow/virtual_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "keys/vk_keysym.h"

namespace quillom {

namespace {

struct KeyCode {
    int qt_key;
    int32_t vk;
};

// Keys of the main block and the navigation block.
constexpr KeyCode kMainKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Printer, 42},
    {Qt::Key_Execute, 43},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Cancel, 3},
    // Symbols, by the key that carries them on a US keyboard.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
    {Qt::Key_ParenRight, 48},
};

// Keys of the numeric keypad that differ from their main-block twins.
constexpr KeyCode kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
    {Qt::Key_Comma, 110},    {Qt::Key_Slash, 111}, {Qt::Key_Enter, 13},  {Qt::Key_Return, 13},
};

int32_t Lookup(const KeyCode* begin, const KeyCode* end, int qt_key) {
    for (const KeyCode* k = begin; k != end; ++k) {
        if (k->qt_key == qt_key) {
            return k->vk;
        }
    }
    return 0;
}

} // namespace

int32_t VirtualKeyFromQtKey(int qt_key, bool keypad) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        return 65 + (qt_key - Qt::Key_A);
    }
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        return (keypad ? 96 : 48) + (qt_key - Qt::Key_0);
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
        return 112 + (qt_key - Qt::Key_F1);
    }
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
    return QGuiApplication::platformName() == QLatin1String("xcb") ? NativeKeys::X11Keysym
                                                                   : NativeKeys::None;
#endif
}

int32_t VirtualKeyOf(const QKeyEvent& event, NativeKeys native) {
    const quint32 native_key = event.nativeVirtualKey();
    if (native_key != 0) {
        if (native == NativeKeys::WindowsVirtualKey) {
            return int32_t(native_key);
        }
        if (native == NativeKeys::X11Keysym) {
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
