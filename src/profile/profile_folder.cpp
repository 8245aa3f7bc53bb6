// SPDX-License-Identifier: GPL-3.0-or-later
// Creates a missing profile folder before the first save into it.
#include "profile/profile_folder.h"

#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quillom {

namespace fs = std::filesystem;

bool CreateProfileFolder(const fs::path& profile_path) {
    const fs::path folder = profile_path.parent_path();
    std::error_code error;
    // No folder part: the file is in the current folder, which exists.
    if (folder.empty() || fs::is_directory(folder, error)) {
        return true;
    }
    // Parents first, so that every folder made here gets the same rights.
    if (folder == profile_path || !CreateProfileFolder(folder)) {
        return false;
    }
#ifdef _WIN32
    fs::create_directory(folder, error);
#else
    // Made with its final rights at once: no moment in which others may enter it.
    (void)::mkdir(folder.c_str(), 0700);
#endif
    // Another process may have made it meanwhile; either way it must be a folder now.
    return fs::is_directory(folder, error);
}

} // namespace quillom
