// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file of one run: read once at start-up, then saved whole whenever asked. A file
// that did not load completely holds more than the profile shows, so until a save has replaced
// it, each save keeps a copy of it first.
#pragma once

#include <filesystem>
#include <utility>

#include "engine/mapper_state.h"
#include "profile/profile.h"

namespace quillom {

class ProfileStore {
public:
    // `create_folder`: the profile's folder may not exist yet (the user's configuration
    // folder); each save first creates what is missing of it.
    explicit ProfileStore(std::filesystem::path path, bool create_folder = false)
        : path_(std::move(path)), create_folder_(create_folder) {}

    const std::filesystem::path& Path() const { return path_; }

    // Removes what saves cut short left beside the file, then reads the file into `s`.
    LoadResult Load(MapperState& s);
    // Writes the profile of `s`; whether it is in place, and if not the system's reason.
    WriteResult Save(const MapperState& s);

private:
    std::filesystem::path path_;
    bool create_folder_ = false;
    bool keep_old_copy_ = false;
};

} // namespace quillom
