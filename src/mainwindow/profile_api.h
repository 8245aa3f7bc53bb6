// The settings file's interface, as the window uses it.
#pragma once

#if __has_include("profile/profile.h")
#include "profile/profile.h"
#else
// Until the settings file's library is merged: its declarations, nothing more.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/mapper_state.h"

namespace quillom {
bool SaveSettings(const std::filesystem::path& path, const MapperState& s);
void LoadSettings(const std::filesystem::path& path, MapperState& s);
std::string ProfilePathIn(std::string_view exe_folder);
} // namespace quillom
#endif
