// SPDX-License-Identifier: GPL-3.0-or-later
// Making the folder a profile is saved into, for a profile kept in the user's configuration
// folder, which need not exist before the first save.
#pragma once

#include <filesystem>
#include <system_error>

namespace quillom {

// Creates the missing folders above `profile_path`, each readable by its owner alone (0700,
// narrowed further by the umask), as the XDG rules ask for configuration folders. Folders that
// exist are left as they are. True when the profile's folder exists afterwards; otherwise
// `reason`, when given, tells why the first folder that could not be made was not.
bool CreateProfileFolder(const std::filesystem::path& profile_path,
                         std::error_code* reason = nullptr);

} // namespace quillom
