// SPDX-License-Identifier: GPL-3.0-or-later
// What the Windows tests share.
#include "windows_support.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace quillom::test {

namespace fs = std::filesystem;

fs::path ExecutableFolder() {
    // Room for the longest extended-length path, 32,767 characters plus the terminator, so a deep
    // folder is not cut at MAX_PATH.
    std::vector<wchar_t> buffer(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    return fs::path(std::wstring(buffer.data(), n)).parent_path();
}

std::string FileBytes(const fs::path& path) {
    // Binary mode keeps CR LF pairs and Ctrl-Z bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Utf8(const std::wstring& wide) {
    // This first call only measures: L"é" gives 2. The explicit length leaves the terminator out
    // of the count.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

bool KeyIsDown(int vk) {
    // The top bit means down now; the low bit, a press since an earlier call, is masked off.
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

} // namespace quillom::test
