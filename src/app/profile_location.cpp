// SPDX-License-Identifier: GPL-3.0-or-later
// Chooses where the profile lives: beside the executable when that folder takes new files,
// else in the XDG configuration folder.
#include "app/profile_location.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "profile/profile.h"

#ifndef _WIN32
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace quillom {
namespace {

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// "/a/b/" and "/a/b" name the same folder; the root stays "/" and becomes "" so that joining
// with "/quillom" gives "/quillom".
std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

} // namespace

ProfileLocation ChooseProfileLocation(std::string_view exe_folder, bool exe_folder_writable,
                                      std::string_view xdg_config_home, std::string_view home) {
    if (exe_folder_writable) {
        return {ProfilePathIn(exe_folder), false};
    }
    std::string config;
    if (IsAbsolute(xdg_config_home)) {
        config = WithoutTrailingSlashes(xdg_config_home);
    } else if (IsAbsolute(home)) {
        config = WithoutTrailingSlashes(home);
        config += "/.config";
    } else {
        return {ProfilePathIn(exe_folder), false};
    }
    config += "/quillom";
    return {ProfilePathIn(config), true};
}

ProfileLocation ProfileLocationFromOption(std::string_view file, std::string& error) {
    namespace fs = std::filesystem;
    const std::string shown(file);
    std::error_code failed;
    // Not normalised: "link/../x" means what the system makes of it.
    const fs::path path = fs::absolute(fs::path(std::u8string(file.begin(), file.end())), failed);
    if (failed) {
        error = "quillom: cannot use the profile '" + shown + "': " + failed.message();
        return {};
    }
    const auto utf8 = [](const fs::path& p) {
        const std::u8string text = p.u8string();
        return std::string(text.begin(), text.end());
    };
    if (path.filename().empty() || fs::is_directory(path, failed)) {
        error = "quillom: cannot use the profile '" + shown + "': it is a folder";
        return {};
    }
    if (!fs::is_directory(path.parent_path(), failed)) {
        error = "quillom: cannot use the profile '" + shown + "': there is no folder '" +
                utf8(path.parent_path()) + "'";
        return {};
    }
    return {utf8(path), false, true};
}

#ifdef _WIN32

ProfileLocation ProfileLocationFor(std::string_view exe_folder) {
    return {ProfilePathIn(exe_folder), false};
}

#else

namespace {

std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// The user's home from the password database, for a session started without HOME.
std::string HomeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

} // namespace

ProfileLocation ProfileLocationFor(std::string_view exe_folder) {
    const std::string folder(exe_folder);
    // Saving makes a temporary file in the folder and renames it: that needs write and search
    // rights, checked for the effective user (and false on a read-only file system).
    const bool writable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    std::string home(Environment("HOME"));
    if (!IsAbsolute(home)) {
        home = HomeFromPasswordDatabase();
    }
    return ChooseProfileLocation(exe_folder, writable, Environment("XDG_CONFIG_HOME"), home);
}

#endif

} // namespace quillom
