// SPDX-License-Identifier: GPL-3.0-or-later
// The key-name table: the text a key box shows for each virtual-key code.
#include "keys/key_names.h"

#include <array>
#include <string_view>

#include "keys/virtual_keys.h"

namespace quillom {

namespace {

// Builds two fixed tables of key texts, indexed directly by virtual-key code, and answers name
// queries from them. Each public function owns one table as a local static, filled by its builder
// on the first call and unchanged afterwards, then passes it to Lookup with the requested code.
// Lookup does the range check, so both functions treat odd codes alike. The two builders are
// independent but must name the same set of codes, because the header promises that both give
// empty text for exactly the same ones.
constexpr int kTableSize = int(kKeyNameCodes);

// Fills the table in two steps: a list for keys with individual names, then loops for the runs of
// digits, letters, keypad digits and function keys. The steps write to separate codes, so neither
// overwrites the other.
std::array<std::string, kTableSize> BuildTable() {
    // Every element starts as an empty string, and a code that no step below writes keeps it. That
    // is how a code without a name is represented.
    std::array<std::string, kTableSize> t;
    // The suffix for the generated names; the texts in the list below already carry their own
    // ending. Strings here are copied byte for byte, so the UTF-8 that the header promises depends
    // on the compiler storing these literals as UTF-8.
    const std::string key = "键";
    struct Named {
        int code;
        const char* text;
    };
    // The codes that have a name of their own; 108 (the keypad's separator) reads like Enter.
    const Named named[] = {
        {kVkLButton, "鼠标左键"},
        {kVkRButton, "鼠标右键"},
        {kVkCancel, "CANCEL键"},
        {kVkMButton, "鼠标中键"},
        {kVkBack, "BACKSPACE键"},
        {kVkTab, "TAB键"},
        {kVkClear, "CLEAR键"},
        {kVkReturn, "ENTER键"},
        {kVkShift, "SHIFT键"},
        {kVkControl, "CTRL键"},
        {kVkMenu, "MENU键"},
        {kVkPause, "PAUSE键"},
        {kVkCapital, "CAPS LOCK键"},
        {kVkEscape, "ESC键"},
        {kVkSpace, "SPACEBAR键"},
        {kVkPrior, "PAGE UP键"},
        {kVkNext, "PAGE DOWN键"},
        {kVkEnd, "END键"},
        {kVkHome, "HOME键"},
        {kVkLeft, "LEFT ARROW键"},
        {kVkUp, "UP ARROW键"},
        {kVkRight, "RIGHT ARROW键"},
        {kVkDown, "DOWN ARROW键"},
        {kVkSelect, "SELECT键"},
        {kVkPrint, "PRINT SCREEN键"},
        {kVkExecute, "EXECUTE键"},
        {kVkSnapshot, "SNAPSHOT键"},
        {kVkInsert, "INSERT键"},
        {kVkDelete, "DELETE键"},
        {kVkHelp, "HELP键"},
        {kVkMultiply, "MULTIPLICATION SIGN (*)键"},
        {kVkAdd, "PLUS SIGN (+)键"},
        {kVkSeparator, "ENTER键"},
        {kVkSubtract, "MINUS SIGN (-)键"},
        {kVkDecimal, "DECIMAL POINT (.)键"},
        {kVkDivide, "DIVISION SIGN (/)键"},
        {kVkNumLock, "NUM LOCK键"},
        {kVkOem3, "~键"},
    };
    // There is no bounds check here, so a code added to the list must lie in 0..255. If a code
    // were listed twice, the later entry would win.
    for (const Named& n : named) {
        t[std::size_t(n.code)] = n.text;
    }
    // Built by appending: a name is a prefix, one character or number, and "键".
    auto name = [&key](std::string_view prefix, std::string_view middle) {
        std::string n(prefix);
        n += middle;
        n += key;
        return n;
    };
    // The offset from the first code picks the digit: code 53 gives '0' + (53 - 48), so the text
    // is "5键".
    for (int c = kVk0; c <= kVk9; ++c) {
        t[std::size_t(c)] = name("", std::string(1, char('0' + (c - kVk0))));
    }
    // Relies on the letters being consecutive both as key codes and as characters: code 67 gives
    // 'A' + 2, so the text is "C键".
    for (int c = kVkA; c <= kVkZ; ++c) {
        t[std::size_t(c)] = name("", std::string(1, char('A' + (c - kVkA))));
    }
    // The prefix keeps a keypad digit distinguishable from the same digit in the main row: code
    // 101 becomes "小5键", while code 53 is "5键".
    for (int c = kVkNumpad0; c <= kVkNumpad9; ++c) {
        t[std::size_t(c)] = name("小", std::string(1, char('0' + (c - kVkNumpad0))));
    }
    // F1 to F16 have names; F17 to F24 have none.
    for (int c = kVkF1; c <= kVkF1 + 15; ++c) {
        // The number can have two digits, so it goes through to_string rather than a single
        // character: code 121 gives 121 - 112 + 1 = 10, and the text is "F10键".
        t[std::size_t(c)] = name("F", std::to_string(c - kVkF1 + 1));
    }
    return t;
}

// Follows the same two steps as BuildTable, but with no common suffix. A code named or dropped in
// one builder needs the same change in the other, or the two tables stop agreeing on which codes
// are empty.
std::array<std::string, kTableSize> BuildEnglishTable() {
    std::array<std::string, kTableSize> t;
    struct Named {
        int code;
        const char* text;
    };
    // These are complete texts and need not be translations of the other table's: code 44 reads
    // "Print Screen" here and "SNAPSHOT键" there. Texts are not unique either, since codes 13 and
    // 108 both read "Enter", so a text cannot be turned back into one code.
    const Named named[] = {
        {kVkLButton, "Left click"},
        {kVkRButton, "Right click"},
        {kVkCancel, "Cancel"},
        {kVkMButton, "Middle click"},
        {kVkBack, "Backspace"},
        {kVkTab, "Tab"},
        {kVkClear, "Clear"},
        {kVkReturn, "Enter"},
        {kVkShift, "Shift"},
        {kVkControl, "Ctrl"},
        {kVkMenu, "Alt"},
        {kVkPause, "Pause"},
        {kVkCapital, "Caps Lock"},
        {kVkEscape, "Esc"},
        {kVkSpace, "Space"},
        {kVkPrior, "Page Up"},
        {kVkNext, "Page Down"},
        {kVkEnd, "End"},
        {kVkHome, "Home"},
        {kVkLeft, "Left"},
        {kVkUp, "Up"},
        {kVkRight, "Right"},
        {kVkDown, "Down"},
        {kVkSelect, "Select"},
        {kVkPrint, "Print"},
        {kVkExecute, "Execute"},
        {kVkSnapshot, "Print Screen"},
        {kVkInsert, "Insert"},
        {kVkDelete, "Delete"},
        {kVkHelp, "Help"},
        {kVkMultiply, "Num *"},
        {kVkAdd, "Num +"},
        {kVkSeparator, "Enter"},
        {kVkSubtract, "Num -"},
        {kVkDecimal, "Num ."},
        {kVkDivide, "Num /"},
        {kVkNumLock, "Num Lock"},
        {kVkOem3, "~"},
    };
    for (const Named& n : named) {
        t[std::size_t(n.code)] = n.text;
    }
    for (int c = kVk0; c <= kVk9; ++c) {
        t[std::size_t(c)] = std::string(1, char('0' + (c - kVk0)));
    }
    for (int c = kVkA; c <= kVkZ; ++c) {
        t[std::size_t(c)] = std::string(1, char('A' + (c - kVkA)));
    }
    // Uses the same "Num " prefix as the keypad operators in the list, so code 101 reads "Num 5"
    // beside "Num +", and stays distinct from the main row's "5".
    for (int c = kVkNumpad0; c <= kVkNumpad9; ++c) {
        t[std::size_t(c)] = "Num " + std::string(1, char('0' + (c - kVkNumpad0)));
    }
    // Stops at code 127, F16, to match the range named in BuildTable; codes 128 to 135 stay empty
    // in both tables.
    for (int c = kVkF1; c <= kVkF1 + 15; ++c) {
        t[std::size_t(c)] = "F" + std::to_string(c - kVkF1 + 1);
    }
    return t;
}

// Returns a reference rather than a copy, so `table` must outlive whatever the caller does with
// the result. Both callers pass a static table, which keeps the reference valid for as long as the
// program's statics exist.
const std::string& Lookup(const std::array<std::string, kTableSize>& table, int64_t code) {
    // Static because its address leaves the function; a local string would leave the caller with a
    // dangling reference.
    static const std::string none;
    // The comparison is made on the full 64-bit value, before any narrowing. A code such as
    // 4294967361 (2^32 + 65) is therefore rejected instead of wrapping round to 65 and reading as
    // "A", and -1 never reaches the cast, where it would become a huge index.
    if (code < 0 || code >= kTableSize) {
        return none;
    }
    return table[std::size_t(code)];
}

} // namespace

const std::string& KeyName(int64_t code) {
    // Built on the first call instead of at program start, so another static's initializer can
    // already ask for a name. The language makes this initialization happen once even if several
    // threads arrive together, and later calls just read the table.
    static const std::array<std::string, kTableSize> table = BuildTable();
    return Lookup(table, code);
}

const std::string& EnglishKeyName(int64_t code) {
    // A table separate from KeyName's, so a program that never asks for English names never builds
    // it.
    static const std::array<std::string, kTableSize> table = BuildEnglishTable();
    return Lookup(table, code);
}

} // namespace quillom
