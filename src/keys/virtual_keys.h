// SPDX-License-Identifier: GPL-3.0-or-later
// Windows virtual-key codes by name, for the code that means one particular key (the engine's
// Shift, the Delete that unbinds a grid box, the tables that map keys both ways). Stored
// bindings stay plain numbers: any integer can come from a profile.
#pragma once

#include <cstdint>

namespace quillom {

// What a key event gives for a key that has no code (some media and vendor keys).
inline constexpr int32_t kNoVirtualKey = 0;

inline constexpr int32_t kVkLButton = 1; // mouse buttons have key codes too
inline constexpr int32_t kVkRButton = 2;
inline constexpr int32_t kVkCancel = 3;
inline constexpr int32_t kVkMButton = 4;
inline constexpr int32_t kVkBack = 8;
inline constexpr int32_t kVkTab = 9;
inline constexpr int32_t kVkClear = 12;
inline constexpr int32_t kVkReturn = 13;
inline constexpr int32_t kVkShift = 16;
inline constexpr int32_t kVkControl = 17;
inline constexpr int32_t kVkMenu = 18; // Alt
inline constexpr int32_t kVkPause = 19;
inline constexpr int32_t kVkCapital = 20; // Caps Lock
inline constexpr int32_t kVkEscape = 27;
inline constexpr int32_t kVkSpace = 32;
inline constexpr int32_t kVkPrior = 33; // Page Up
inline constexpr int32_t kVkNext = 34;  // Page Down
inline constexpr int32_t kVkEnd = 35;
inline constexpr int32_t kVkHome = 36;
inline constexpr int32_t kVkLeft = 37;
inline constexpr int32_t kVkUp = 38;
inline constexpr int32_t kVkRight = 39;
inline constexpr int32_t kVkDown = 40;
inline constexpr int32_t kVkSelect = 41;
inline constexpr int32_t kVkPrint = 42;
inline constexpr int32_t kVkExecute = 43;
inline constexpr int32_t kVkSnapshot = 44; // the PC's Print Screen key
inline constexpr int32_t kVkInsert = 45;
inline constexpr int32_t kVkDelete = 46;
inline constexpr int32_t kVkHelp = 47;
inline constexpr int32_t kVk0 = 48; // the digit row: '0' to '9'
inline constexpr int32_t kVk9 = 57;
inline constexpr int32_t kVkA = 65; // the letters: 'A' to 'Z'
inline constexpr int32_t kVkZ = 90;
inline constexpr int32_t kVkLWin = 91;
inline constexpr int32_t kVkRWin = 92;
inline constexpr int32_t kVkApps = 93; // the context-menu key
inline constexpr int32_t kVkSleep = 95;
inline constexpr int32_t kVkNumpad0 = 96; // the keypad digits: 96 to 105
inline constexpr int32_t kVkNumpad9 = 105;
inline constexpr int32_t kVkMultiply = 106;
inline constexpr int32_t kVkAdd = 107;
inline constexpr int32_t kVkSeparator = 108;
inline constexpr int32_t kVkSubtract = 109;
inline constexpr int32_t kVkDecimal = 110;
inline constexpr int32_t kVkDivide = 111;
inline constexpr int32_t kVkF1 = 112; // F1 to F24: 112 to 135
inline constexpr int32_t kVkF13 = 124;
inline constexpr int32_t kVkF24 = 135;
inline constexpr int32_t kVkNumLock = 144;
inline constexpr int32_t kVkScroll = 145;
inline constexpr int32_t kVkLShift = 160; // the sided modifiers
inline constexpr int32_t kVkRShift = 161;
inline constexpr int32_t kVkLControl = 162;
inline constexpr int32_t kVkRControl = 163;
inline constexpr int32_t kVkLMenu = 164;
inline constexpr int32_t kVkRMenu = 165;
inline constexpr int32_t kVkBrowserBack = 166;
inline constexpr int32_t kVkBrowserForward = 167;
inline constexpr int32_t kVkBrowserRefresh = 168;
inline constexpr int32_t kVkBrowserStop = 169;
inline constexpr int32_t kVkBrowserSearch = 170;
inline constexpr int32_t kVkBrowserFavorites = 171;
inline constexpr int32_t kVkBrowserHome = 172;
inline constexpr int32_t kVkVolumeMute = 173;
inline constexpr int32_t kVkVolumeDown = 174;
inline constexpr int32_t kVkVolumeUp = 175;
inline constexpr int32_t kVkMediaNextTrack = 176;
inline constexpr int32_t kVkMediaPrevTrack = 177;
inline constexpr int32_t kVkMediaStop = 178;
inline constexpr int32_t kVkMediaPlayPause = 179;
inline constexpr int32_t kVkLaunchMail = 180;
inline constexpr int32_t kVkLaunchMediaSelect = 181;
inline constexpr int32_t kVkLaunchApp1 = 182;
inline constexpr int32_t kVkLaunchApp2 = 183;
// The punctuation keys, named by Windows after their place on a US keyboard.
inline constexpr int32_t kVkOem1 = 186; // ;:
inline constexpr int32_t kVkOemPlus = 187;
inline constexpr int32_t kVkOemComma = 188;
inline constexpr int32_t kVkOemMinus = 189;
inline constexpr int32_t kVkOemPeriod = 190;
inline constexpr int32_t kVkOem2 = 191;   // /?
inline constexpr int32_t kVkOem3 = 192;   // `~
inline constexpr int32_t kVkOem4 = 219;   // [{
inline constexpr int32_t kVkOem5 = 220;   // \|
inline constexpr int32_t kVkOem6 = 221;   // ]}
inline constexpr int32_t kVkOem7 = 222;   // '"
inline constexpr int32_t kVkOem102 = 226; // the extra key beside left Shift on ISO keyboards

// The code of a digit key of the main row ('0' to '9') or of a letter key ('A' to 'Z').
constexpr int32_t VkOf(char c) {
    return c >= '0' && c <= '9' ? kVk0 + (c - '0') : kVkA + (c - 'A');
}

} // namespace quillom
