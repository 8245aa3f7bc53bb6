// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 text as the UTF-16 text that the wide (...W) Windows calls take, so that a path named in
// any script keeps its name; the ANSI calls would pass it through the code page. Include it
// where windows_api.h would go: after the program's own headers.
#pragma once

#include <string>
#include <string_view>

#include "host/windows/windows_api.h"

namespace quillom {

inline std::wstring WideFromUtf8(std::string_view text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    }
    return wide;
}

} // namespace quillom
