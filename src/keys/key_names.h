// SPDX-License-Identifier: GPL-3.0-or-later
// The key-name table (Module1): the text a key box shows for a Windows virtual-key code.
// Plain C++, so the replay tool and tests can use it without a window.
#pragma once

#include <cstdint>
#include <string>

namespace quillom {

// The display text of `code` in UTF-8, or the empty text for a code without a name (0, -1 and
// every code outside the table included). Takes any integer: a code straight from a key event
// as well as one read from a hand-edited profile.
const std::string& KeyName(int64_t code);

// The same keys' names for the English window, as a keyboard labels them ("Space", "1",
// "Num 5"); the empty text for exactly the codes KeyName has none for. The profile and the
// replay tool keep to KeyName.
const std::string& EnglishKeyName(int64_t code);

// Every code with a name lies below this.
inline constexpr int64_t kKeyNameCodes = 256;

} // namespace quillom
