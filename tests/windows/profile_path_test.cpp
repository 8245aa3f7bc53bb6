// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file where Windows puts it: beside the executable, joined with a backslash, and
// written and read through the Windows file system, also in a folder with a Chinese name.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/mapper_state.h"
#include "profile/profile.h"
#include "windows_support.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;
using test::ExecutableFolder;
using test::FileBytes;
using test::Utf8;

// A UTF-8 path as the file system's path. A plain narrow string would be taken in another
// encoding than UTF-8 and lose every character outside ASCII.
fs::path PathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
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
    const std::string bytes = FileBytes(file);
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
    ExpectRoundTripIn(ExecutableFolder().wstring());
}

// Players' folders often have Chinese names ("D:\游戏\..."). Wine stores such names only when
// its Unix side runs in a UTF-8 locale; the test says so when it cannot make the folder.
TEST(WindowsProfilePath, FolderWithAChineseName) {
    const std::wstring base = ExecutableFolder().wstring() + L"\\游戏 Quillom";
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
