// Replacing a small file in one step: a failed write never leaves it truncated or half-written,
// and a file the caller wants kept is copied aside before it is replaced.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillom {

#ifdef _WIN32
// ReplaceFileW(replaced, replacement) without a backup name, as the save calls it: a Windows
// BOOL, with the reason of a failure in GetLastError(). A test puts a failing one in its place.
using ReplaceFileCall = int (*)(const wchar_t* replaced, const wchar_t* replacement);
#endif

struct ReplaceOptions {
    // Copy the file being replaced to a backup beside it (BackUpFile) first; when the copy
    // fails, the file is not replaced.
    bool keep_old_copy = false;
#ifdef _WIN32
    // nullptr: the system's ReplaceFileW.
    ReplaceFileCall replace_file = nullptr;
#endif
};

// Writes `bytes` to a new file beside `path`, flushes it to the disk and renames it over `path`.
// An existing file keeps its permissions; a read-only one is left alone, as is anything that
// cannot be replaced (a directory, a missing folder). On any failure the new file is removed,
// `path` is exactly as it was, and the result is false.
//
// A symbolic link at `path` (on Unix) is followed: its final target is replaced and the link
// stays. A dangling link gets its target created, if the target's folder exists.
//
// On Windows, where ReplaceFileW can fail after the old file has already been moved away, the
// new file is moved into place instead; if even that fails it is left where it is (it may be
// the only copy of the profile), and the result is false.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                         const ReplaceOptions& options = {});

// The name of backup `n` (from 1) of `path`: "TheSets.txt.bak", then "TheSets.txt.bak2", ...
std::filesystem::path BackupPath(const std::filesystem::path& path, int n);

// The most backups of one file: a copy that finds every name taken fails.
inline constexpr int kMaxBackups = 100;

// Keeps a copy of the file at `path`, byte for byte, under the first free backup name, flushed
// to the disk. An existing backup is never overwritten, and a regular file that already holds
// the same bytes counts as the copy, so the same file is not copied twice. A missing or empty
// file has nothing to keep. False when the copy could not be made completely; a partial copy is
// removed.
bool BackUpFile(const std::filesystem::path& path);

// Removes what saves that were cut short (a crash, a power cut) left beside `path` (and beside
// the final target of a link at `path`): regular files named as ReplaceFileContents names its
// new files, and nothing else. They are left alone while `path` names no file, since one of
// them may then hold the only copy of the profile.
void RemoveStaleTempFiles(const std::filesystem::path& path);

} // namespace quillom
