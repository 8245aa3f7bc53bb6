// SPDX-License-Identifier: GPL-3.0-or-later
// Making the folder a profile is saved into, for a profile kept in the user's configuration
// folder, which need not exist before the first save.
#pragma once

#include <filesystem>

namespace quillom {

// Creates the missing folders above `profile_path`, each readable by its owner alone (0700,
// narrowed further by the umask), as the XDG rules ask for configuration folders. Folders that
// exist are left as they are. True when the profile's folder exists afterwards.
bool CreateProfileFolder(const std::filesystem::path& profile_path);

} // namespace quillom
