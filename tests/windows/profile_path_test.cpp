// The profile file where Windows puts it: beside the executable, joined with a backslash, and
// written and read through the Windows file system, also in a folder with a Chinese name.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/mapper_state.h"
#include "profile/profile.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::wstring& wide) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

// A UTF-8 path as the file system's path. A plain narrow string would be taken in another
// encoding than UTF-8 and lose every character outside ASCII.
fs::path PathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The folder that holds this program, as GetModuleFileNameW gives it.
std::wstring ExecutableFolder() {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    std::wstring path(buffer.data(), n);
    return path.substr(0, path.find_last_of(L'\\'));
}

std::string ReadWide(const std::wstring& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A profile other than the default one, so that a load shows it arrived.
MapperState ChangedProfile() {
    MapperState s;
    RestoreDefaults(s);
    s.FollowKey = 69;
    s.ButtonKeys[3] = -1;
    s.WalkRadius = 77;
    return s;
}

// Saves through ProfilePathIn(folder) and checks the file by its wide name: there, with the
// writer's CR LF line ends, and read back by LoadSettings.
void ExpectRoundTripIn(const std::wstring& folder) {
    const std::string path = ProfilePathIn(Utf8(folder));
    ASSERT_EQ(path, Utf8(folder) + "\\TheSets.txt");
    const std::wstring file = folder + L"\\TheSets.txt";
    ::DeleteFileW(file.c_str());

    ASSERT_TRUE(SaveSettings(PathFromUtf8(path), ChangedProfile()));
    const std::string bytes = ReadWide(file);
    ::DeleteFileW(file.c_str());
    EXPECT_EQ(bytes.substr(0, 12), "69,0\r\n49,#FA");
    EXPECT_EQ(bytes.find("\r\r"), std::string::npos) << "no text-mode line ends";

    ASSERT_TRUE(SaveSettings(PathFromUtf8(path), ChangedProfile()));
    MapperState loaded;
    RestoreDefaults(loaded);
    LoadSettings(PathFromUtf8(path), loaded);
    ::DeleteFileW(file.c_str());
    EXPECT_EQ(loaded.FollowKey, 69);
    EXPECT_EQ(loaded.ButtonKeys[3], -1);
    EXPECT_EQ(loaded.WalkRadius, 77);
}

TEST(WindowsProfilePath, ProfileLivesBesideTheExecutable) {
    ExpectRoundTripIn(ExecutableFolder());
}

// Players' folders often have Chinese names ("D:\游戏\..."). Wine stores such names only when
// its Unix side runs in a UTF-8 locale; the test says so when it cannot make the folder.
TEST(WindowsProfilePath, FolderWithAChineseName) {
    const std::wstring base = ExecutableFolder() + L"\\游戏 Quillom";
    if (::CreateDirectoryW(base.c_str(), nullptr) == 0 &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        GTEST_SKIP() << "this system cannot make a folder with a Chinese name (error "
                     << ::GetLastError() << ")";
    }
    ExpectRoundTripIn(base);
    EXPECT_NE(::RemoveDirectoryW(base.c_str()), 0);
}

} // namespace
} // namespace quillom
