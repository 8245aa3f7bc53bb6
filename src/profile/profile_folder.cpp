// SPDX-License-Identifier: GPL-3.0-or-later
// Creates a missing profile folder before the first save into it.
#include "profile/profile_folder.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quillom {

namespace fs = std::filesystem;

bool CreateProfileFolder(const fs::path& profile_path, std::error_code* reason) {
    const fs::path folder = profile_path.parent_path();
    std::error_code error;
    // No folder part: the file is in the current folder, which exists.
    if (folder.empty() || fs::is_directory(folder, error)) {
        return true;
    }
    // Parents first, so that every folder made here gets the same rights.
    if (folder == profile_path) {
        if (reason != nullptr) {
            *reason = error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return false;
    }
    if (!CreateProfileFolder(folder, reason)) {
        return false;
    }
    std::error_code made;
#ifdef _WIN32
    fs::create_directory(folder, made);
#else
    // Made with its final rights at once: no moment in which others may enter it.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        made.assign(errno, std::system_category());
    }
#endif
    // Another process may have made it meanwhile; either way it must be a folder now.
    if (fs::is_directory(folder, error)) {
        return true;
    }
    if (reason != nullptr) {
        // A file in the folder's place makes mkdir say that it exists; say what is wrong.
        *reason = made && made != std::errc::file_exists
                      ? made
                      : std::make_error_code(std::errc::not_a_directory);
    }
    return false;
}

} // namespace quillom
