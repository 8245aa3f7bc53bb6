// SPDX-License-Identifier: GPL-3.0-or-later
// Chooses where the profile lives: beside the executable when that folder takes new files,
// else in the XDG configuration folder.
#include "app/profile_location.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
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

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The system's reason, in words that say what is wrong where its own are unclear.
std::string ReasonText(const std::error_code& error) {
    if (error == std::errc::filename_too_long) {
        return "the path is longer than the system allows";
    }
    return error.message();
}

// Whether a lookup that failed with `error` only found nothing there.
bool NothingThere(const std::error_code& error) {
    return !error || error == std::errc::no_such_file_or_directory ||
           error == std::errc::not_a_directory;
}

// What keeps the folder `folder` from holding the profile; empty when it can. A missing folder
// may be made by the first save where `create_folder` says so, when the nearest folder above
// it that exists takes new folders.
std::string FolderProblem(const fs::path& folder, bool create_folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::is_directory(status)) {
        return {};
    }
    if (fs::exists(status)) {
        return "'" + Utf8(folder) + "' is not a folder";
    }
    if (!NothingThere(error)) {
        return ReasonText(error);
    }
    if (!create_folder) {
        return "there is no folder '" + Utf8(folder) + "'";
    }
    const std::string cannot = "the folder '" + Utf8(folder) + "' cannot be made";
    fs::path above = folder.parent_path();
    for (;;) {
        const fs::file_status above_status = fs::status(above, error);
        if (fs::is_directory(above_status)) {
            break;
        }
        if (fs::exists(above_status)) {
            return cannot + ": '" + Utf8(above) + "' is not a folder";
        }
        if (!NothingThere(error) || !above.has_relative_path()) {
            return cannot + ": " + ReasonText(error);
        }
        above = above.parent_path();
    }
#ifndef _WIN32
    // Making a folder needs the rights to write and search in the one above (false on a
    // read-only file system too), checked for the effective user.
    if (::faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return cannot + ": " + ReasonText(std::error_code(errno, std::generic_category()));
    }
#endif
    return {};
}

// What keeps `path` from being used as the profile; empty when it can.
std::string PathProblem(const fs::path& path, bool create_folder) {
    if (path.filename().empty()) {
        return "it is a folder";
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
    case fs::file_type::regular: {
        // Only the reading tells whether it can be read: rights, access lists, a lock.
        errno = 0;
        const std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            return ReasonText(errno != 0 ? std::error_code(errno, std::generic_category())
                                         : std::make_error_code(std::errc::permission_denied));
        }
        return {};
    }
    case fs::file_type::directory:
        return "it is a folder";
    case fs::file_type::fifo:
        return "it is a named pipe, not a file";
    case fs::file_type::character:
    case fs::file_type::block:
        return "it is a device, not a file";
    case fs::file_type::socket:
        return "it is a socket, not a file";
    case fs::file_type::not_found:
        if (NothingThere(error)) {
            // A missing file is made by the first save, in its folder.
            return FolderProblem(path.parent_path(), create_folder);
        }
        return ReasonText(error);
    default:
        return error ? ReasonText(error) : "it is not a file";
    }
}

} // namespace

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string ProfileLocationProblem(const ProfileLocation& where) {
    const std::string problem = PathProblem(PathFromUtf8(where.path), where.create_folder);
    if (problem.empty()) {
        return {};
    }
    return "quillom: cannot use the profile '" + where.path + "': " + problem;
}

ProfileLocation ProfileLocationFromOption(std::string_view file, std::string& error) {
    const std::string shown(file);
    std::error_code failed;
    // Not normalised: "link/../x" means what the system makes of it.
    const fs::path path = fs::absolute(PathFromUtf8(file), failed);
    if (failed) {
        error = "quillom: cannot use the profile '" + shown + "': " + ReasonText(failed);
        return {};
    }
    if (const std::string problem = PathProblem(path, false); !problem.empty()) {
        // Named as the player wrote it.
        error = "quillom: cannot use the profile '" + shown + "': " + problem;
        return {};
    }
    return {Utf8(path), false, true};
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
