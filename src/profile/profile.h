// The profile file TheSets.txt: the stored part of MapperState as 47 lines of comma-separated
// integers and flags, written whole on save and read back once at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/mapper_state.h"

namespace quillom {

// The profile's path beside the executable: the folder and "TheSets.txt" joined as they stand,
// with a backslash on Windows and a slash elsewhere.
std::string ProfilePathIn(std::string_view exe_folder);

// Writes the whole profile of `s` to `path`. The file is replaced in one step: a new file is
// written beside it and renamed over it, so `path` holds either the old profile or the complete
// new one. Returns whether the new profile is in place; callers show nothing either way.
bool SaveSettings(const std::filesystem::path& path, const MapperState& s);

// Reads the profile at `path` into the profile fields of `s`, item by item; every item read
// replaces its field at once. A missing or unreadable file, or the first item that cannot be
// read, ends the reading and leaves the remaining fields as they were. Reports nothing.
void LoadSettings(const std::filesystem::path& path, MapperState& s);

} // namespace quillom
