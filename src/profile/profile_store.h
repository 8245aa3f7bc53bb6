// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file of one run: read once at start-up, then saved whole whenever asked. A save
// never replaces bytes the program did not write without keeping a copy of them first.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "engine/mapper_state.h"
#include "profile/profile.h"
#include "profile/replace_file.h"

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
    // Writes the profile of `s`; whether it is in place, and if not the system's reason. The
    // file found in its place is first copied aside (BackUpFile) unless it holds exactly the
    // text of the profile as the last load left it or as the last save wrote it: anything else
    // there (lines after the last item, numbers or line ends written another way, a byte-order
    // mark, an edit made while the program ran) would be lost. Changes made in the window since
    // then are the program's own and make no copy.
    WriteResult Save(const MapperState& s);

private:
    std::filesystem::path path_;
    bool create_folder_ = false;
    // What the file holds as far as the program knows; nothing while it knows of no file.
    std::optional<FileFingerprint> known_;
};

} // namespace quillom
