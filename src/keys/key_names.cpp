// The key-name table: the text a key box shows for each virtual-key code.
#include "keys/key_names.h"

#include <array>
#include <string_view>

namespace quillom {

namespace {

constexpr int kTableSize = 256;

std::array<std::string, kTableSize> BuildTable() {
    std::array<std::string, kTableSize> t;
    const std::string key = "键";
    struct Named {
        int code;
        const char* text;
    };
    // The codes that have a name of their own; 108 (the keypad's separator) reads like Enter.
    const Named named[] = {
        {1, "鼠标左键"},
        {2, "鼠标右键"},
        {3, "CANCEL键"},
        {4, "鼠标中键"},
        {8, "BACKSPACE键"},
        {9, "TAB键"},
        {12, "CLEAR键"},
        {13, "ENTER键"},
        {16, "SHIFT键"},
        {17, "CTRL键"},
        {18, "MENU键"},
        {19, "PAUSE键"},
        {20, "CAPS LOCK键"},
        {27, "ESC键"},
        {32, "SPACEBAR键"},
        {33, "PAGE UP键"},
        {34, "PAGE DOWN键"},
        {35, "END键"},
        {36, "HOME键"},
        {37, "LEFT ARROW键"},
        {38, "UP ARROW键"},
        {39, "RIGHT ARROW键"},
        {40, "DOWN ARROW键"},
        {41, "SELECT键"},
        {42, "PRINT SCREEN键"},
        {43, "EXECUTE键"},
        {44, "SNAPSHOT键"},
        {45, "INSERT键"},
        {46, "DELETE键"},
        {47, "HELP键"},
        {106, "MULTIPLICATION SIGN (*)键"},
        {107, "PLUS SIGN (+)键"},
        {108, "ENTER键"},
        {109, "MINUS SIGN (-)键"},
        {110, "DECIMAL POINT (.)键"},
        {111, "DIVISION SIGN (/)键"},
        {144, "NUM LOCK键"},
        {192, "~键"},
    };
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
    for (int c = 48; c <= 57; ++c) {
        t[std::size_t(c)] = name("", std::string(1, char('0' + (c - 48))));
    }
    for (int c = 65; c <= 90; ++c) {
        t[std::size_t(c)] = name("", std::string(1, char('A' + (c - 65))));
    }
    for (int c = 96; c <= 105; ++c) {
        t[std::size_t(c)] = name("小", std::string(1, char('0' + (c - 96))));
    }
    for (int c = 112; c <= 127; ++c) {
        t[std::size_t(c)] = name("F", std::to_string(c - 111));
    }
    return t;
}

} // namespace

const std::string& KeyName(int64_t code) {
    static const std::array<std::string, kTableSize> table = BuildTable();
    static const std::string none;
    if (code < 0 || code >= kTableSize) {
        return none;
    }
    return table[std::size_t(code)];
}

} // namespace quillom
