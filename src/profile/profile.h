// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file TheSets.txt: the stored part of MapperState as 47 lines of comma-separated
// integers and flags, written whole on save and read back once at start-up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mapper_state.h"
#include "profile/replace_file.h"

namespace quillom {

// The profile's path beside the executable: the folder and "TheSets.txt" joined as they stand,
// with a backslash on Windows and a slash elsewhere.
std::string ProfilePathIn(std::string_view exe_folder);

// The file's text for the profile of `s`, exactly as SaveSettings writes it.
std::string ProfileText(const MapperState& s);

// What a save does with the file it replaces.
enum class OldProfile {
    kReplace,
    // Keep a copy first (BackUpFile: "TheSets.txt.bak", or the next free number), and leave the
    // file as it is when the copy cannot be made.
    kKeepCopy,
};

// Writes the whole profile of `s` to `path`. The file is replaced in one step: a new file is
// written beside it and renamed over it, so `path` holds either the old profile or the complete
// new one. A symbolic link is followed: its target is replaced and the link stays. Returns
// whether the new profile is in place, and if not the system's reason.
WriteResult SaveSettings(const std::filesystem::path& path, const MapperState& s,
                         OldProfile old = OldProfile::kReplace);

// What LoadSettings found at the path.
enum class LoadResult {
    // No regular file (none at all, or a directory or a device in its place): nothing was read.
    kNoFile,
    // Every item was read.
    kComplete,
    // A file is there, but part of what it holds is not in the profile, so replacing it would
    // lose that part: reading stopped before its last item (the file ended early, held an item
    // that cannot be read, was not written as 8-bit text (UTF-16), or could not be opened), or
    // an item that is not a number stood where an integer is due (it read as 0, and reading
    // went on to the end).
    kIncomplete,
};

// Reads the profile at `path` into the profile fields of `s`, item by item; every item read
// replaces its field at once. A missing or unreadable file, or the first item that cannot be
// read, ends the reading and leaves the remaining fields as they were; an item that is not a
// number where an integer is due reads as 0 and the reading goes on. A UTF-8 byte-order mark
// before the first item is skipped. Reports nothing to the user; the result tells the caller
// whether the whole file was taken.
LoadResult LoadSettings(const std::filesystem::path& path, MapperState& s);

// Removes the temporary files that saves cut short (a crash, a power cut) left beside the
// profile, and nothing else. Run once at start-up.
void RemoveInterruptedSaves(const std::filesystem::path& path);

// The file at `path` as the replay tool shows it, one entry a line: "no file" when there is
// none; else each line ended by CR LF as "> LINE", and the bytes after the last CR LF as
// ">! REST". A recorded session keeps the profile it saved in the same form.
std::vector<std::string> ProfileFileListing(const std::filesystem::path& path);

} // namespace quillom
