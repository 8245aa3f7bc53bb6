// SPDX-License-Identifier: GPL-3.0-or-later
// The key-name table: the text of every code, written out independently of the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "keys/key_names.h"

namespace quillom {
namespace {

// The table written out independently of the implementation.
std::map<int, std::string> ExpectedNames() {
    // Besides the irregular names, this list spells out a few codes from each regular run, such as
    // 48, 53 and 57 of the digits. The loops below add with emplace, which keeps an entry that is
    // already there, so those codes are checked against literal text and not against a computed
    // one.
    std::map<int, std::string> m = {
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
        {48, "0键"},
        {57, "9键"},
        {53, "5键"},
        {65, "A键"},
        {77, "M键"},
        {90, "Z键"},
        {96, "小0键"},
        {101, "小5键"},
        {105, "小9键"},
        {112, "F1键"},
        {121, "F10键"},
        {127, "F16键"},
    };
    for (int c = 48; c <= 57; ++c) {
        m.emplace(c, std::string(1, char(c)) + "键");
    }
    for (int c = 65; c <= 90; ++c) {
        m.emplace(c, std::string(1, char(c)) + "键");
    }
    // The digit is the distance from 96: code 101 gives '0' + 5, so "小5键".
    for (int c = 96; c <= 105; ++c) {
        m.emplace(c, "小" + std::string(1, char('0' + c - 96)) + "键");
    }
    // Numbering starts at 1, hence 111: code 112 gives F1 and 127 gives F16.
    for (int c = 112; c <= 127; ++c) {
        m.emplace(c, "F" + std::to_string(c - 111) + "键");
    }
    return m;
}

TEST(KeyName, EveryCodeHasItsTableText) {
    const std::map<int, std::string> expected = ExpectedNames();
    // 38 irregular names plus runs of 10, 26, 10 and 16. A code listed twice above would be
    // dropped silently by the map, and this count would then come up short if another was missing.
    EXPECT_EQ(expected.size(), 100u);
    for (int code = 0; code < 256; ++code) {
        const auto it = expected.find(code);
        EXPECT_EQ(KeyName(code), it == expected.end() ? "" : it->second) << code;
    }
    // 65 + 65536 has 65 in its low 16 bits, so a lookup that narrowed the code before its range
    // check would answer with the name of A.
    for (int64_t outside : {int64_t(-1), int64_t(256), int64_t(1000), int64_t(INT32_MIN),
                            int64_t(INT32_MAX), int64_t(65 + 65536)}) {
        EXPECT_EQ(KeyName(outside), "") << outside;
    }
}

TEST(EnglishKeyName, NamesExactlyTheKeysTheTableNames) {
    // Only emptiness is compared here, one step past both ends of the byte range included; the
    // wording is checked by the samples below.
    for (int code = -1; code <= 256; ++code) {
        EXPECT_EQ(EnglishKeyName(code).empty(), KeyName(code).empty()) << code;
        // No Chinese is left: the names are ASCII.
        for (char c : EnglishKeyName(code)) {
            // Where char is signed, a UTF-8 byte such as 0xE9 is negative and would pass the
            // comparison without the cast.
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << code;
        }
    }
    const std::pair<int, const char*> samples[] = {
        {32, "Space"},  {49, "1"},      {65, "A"},      {18, "Alt"},  {13, "Enter"},
        {108, "Enter"}, {101, "Num 5"}, {106, "Num *"}, {127, "F16"}, {1, "Left click"},
    };
    for (const auto& [code, name] : samples) {
        EXPECT_EQ(EnglishKeyName(code), name) << code;
    }
}

} // namespace
} // namespace quillom
