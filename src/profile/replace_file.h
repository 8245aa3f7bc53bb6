// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a small file in one step: a failed write never leaves it truncated or half-written,
// and a file the caller wants kept is copied aside before it is replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace quillom {

// Failures that are the file's own rather than the system's.
enum class WriteError {
    // Every backup name (kMaxBackups of them) is taken by another file.
    kNoFreeBackupName = 1,
    // Something other than a file stands at the path (a named pipe, a device, a socket): a
    // save would put a file in its place.
    kNotAFile,
};
const std::error_category& WriteErrorCategory();
std::error_code make_error_code(WriteError error);

// The outcome of writing a file: true when the new content is in place. A failure carries its
// reason: the system's error (errno, or GetLastError on Windows, in the system's category), a
// C runtime's errno (generic category), or a WriteError.
class [[nodiscard]] WriteResult {
public:
    // Done.
    WriteResult() = default;
    // Failed for `error`; a failure the system gave no reason for counts as an I/O error.
    static WriteResult Failed(std::error_code error);

    explicit operator bool() const { return !error_; }
    const std::error_code& Error() const { return error_; }

private:
    std::error_code error_;
};

// What a file holds, told apart without keeping its bytes: their count and a 64-bit FNV-1a
// hash of them. Two different contents share one only by a 1 in 2^64 chance, which no edit made
// by hand or by a program that does not aim at it comes near.
struct FileFingerprint {
    uint64_t size = 0;
    uint64_t hash = 0;
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

FileFingerprint FingerprintOf(std::string_view bytes);

// Whether the file at `path` (a link followed) holds exactly the bytes of `expected`: its size
// first, then its bytes hashed to their end. False for a missing file, anything else than a
// regular file, or a file that cannot be read through.
bool FileHolds(const std::filesystem::path& path, const FileFingerprint& expected);

#ifdef _WIN32
// ReplaceFileW(replaced, replacement) without a backup name, as the save calls it: a Windows
// BOOL, with the reason of a failure in GetLastError(). A test puts a failing one in its place.
using ReplaceFileCall = int (*)(const wchar_t* replaced, const wchar_t* replacement);
#endif

struct ReplaceOptions {
    // Copy the file being replaced to a backup beside it (BackUpFile) first; when the copy
    // fails, the file is not replaced.
    bool keep_old_copy = false;
    // With keep_old_copy: the bytes the caller knows `path` to hold, because it wrote them or
    // because they are all that its last read took from the file. A file that still holds
    // exactly these is replaced without a copy; without them any file found there is copied.
    std::optional<FileFingerprint> known;
#ifdef _WIN32
    // nullptr: the system's ReplaceFileW.
    ReplaceFileCall replace_file = nullptr;
#endif
};

// Writes `bytes` to a new file beside `path`, flushes it to the disk and renames it over `path`.
// An existing file keeps its permissions; a read-only one is left alone, as is anything that
// is not a file (a directory, a named pipe, a device) and anything that cannot be replaced (a
// missing folder). On any failure the new file is removed,
// `path` is exactly as it was, and the result tells why.
//
// A symbolic link at `path` (on Unix) is followed: its final target is replaced and the link
// stays. A dangling link gets its target created, if the target's folder exists.
//
// On Windows, where ReplaceFileW can fail after the old file has already been moved away, the
// new file is moved into place instead; if even that fails it is left where it is (it may be
// the only copy of the profile), and the result is that failure.
WriteResult ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes,
                                const ReplaceOptions& options = {});

// The name of backup `n` (from 1) of `path`: "TheSets.txt.bak", then "TheSets.txt.bak2", ...
std::filesystem::path BackupPath(const std::filesystem::path& path, int n);

// The most backup names of one file tried: a copy that finds every one of them taken fails. So
// many files beside a profile are beyond any player's use; the bound only keeps the numbers
// from running out.
inline constexpr int kMaxBackups = 1'000'000;

// Keeps a copy of the file at `path`, byte for byte, under the first free backup name, flushed
// to the disk. The copy is written the way ReplaceFileContents writes: to a temporary file
// beside `path`, then renamed to the backup's name, so that a backup name never holds a copy
// cut short. An existing backup is never overwritten, and a regular file that already holds the
// same bytes counts as the copy, so the same file is not copied twice. A missing or empty file
// has nothing to keep. On failure (the reason in the result) the temporary file is removed.
WriteResult BackUpFile(const std::filesystem::path& path);

// Removes what saves and backups that were cut short (a crash, a power cut, a kill) left beside
// `path` (and beside the final target of a link at `path`): regular files named as
// ReplaceFileContents and BackUpFile name their temporary files, and nothing else. They are
// left alone while `path` names no file, since one of them may then hold the only copy of the
// profile.
void RemoveStaleTempFiles(const std::filesystem::path& path);

} // namespace quillom

template <> struct std::is_error_code_enum<quillom::WriteError> : std::true_type {};
