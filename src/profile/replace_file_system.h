// SPDX-License-Identifier: GPL-3.0-or-later
// What each system gives the one-step file replacement: new files, renames that never replace,
// links followed, and the replacement itself. replace_file.cpp builds the rest on these alone;
// replace_file_linux.cpp and replace_file_windows.cpp each define them for their system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "profile/replace_file.h"

namespace quillom::replace_file_system {

// A file made anew for writing: created only where no file of its name exists, written, then
// flushed to the disk and closed. The first failure's reason is kept (Error).
class NewFile {
public:
    enum class Created { kYes, kNameTaken, kFailed };

    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() { Close(); }

    Created Create(const std::filesystem::path& path);
    // Gives the new file the permissions of the file at `source`. Ignored when it fails: file
    // systems without permissions (FAT) refuse it, and a save that is otherwise fine must not
    // fail for that. Windows has no such mode; ReplaceFileW carries the old file's attributes
    // and access rights over itself.
    void TakeModeOf(const std::filesystem::path& source);
    // The same with the mode already at hand (st_mode).
    void TakeMode(uint32_t mode);
    bool Write(std::string_view bytes);
    // Flushes to the disk and closes; false when either fails. Closed in any case.
    bool Finish();
    bool Close();

    // Why the file could not be created, written or finished.
    const std::error_code& Error() const { return error_; }

private:
    // What each system does: writes some of `bytes` (their count, which may be 0), or fails
    // with -1 and the reason in SystemError.
    int64_t WriteSome(std::string_view bytes);
    // Flushes to the disk; false on failure, the reason in SystemError.
    bool Flush();
    // Closes the handle; false on failure, the reason in SystemError.
    bool CloseSystemHandle();

    // Keeps the first reason; always false.
    bool Failed(std::error_code error) {
        if (!error_) {
            error_ = error;
        }
        return false;
    }

    // A descriptor, or a Windows HANDLE (INVALID_HANDLE_VALUE is -1 too): none while -1.
    intptr_t handle_ = -1;
    std::error_code error_;
};

// The process's id, for temporary names no other process picks.
uint64_t ProcessId();

// The reason of the system call that failed last: GetLastError on Windows, errno elsewhere.
std::error_code SystemError();

// The file a save replaces. On Linux a symbolic link at `path` is followed, through a chain of
// links, to the name it finally stands for (which need not exist yet), so that the rename
// replaces the user's real file instead of the link. Empty for a loop of links or a link that
// cannot be read, with the reason in `error`. On Windows: `path` itself.
std::optional<std::filesystem::path> FinalTarget(const std::filesystem::path& path,
                                                 std::error_code& error);

// Removes the file at `path`, if it can.
void RemoveFile(const std::filesystem::path& path);

// Makes a rename or a new name survive a power cut. Best effort: the data is already on the
// disk. Windows journals its folders itself.
void SyncFolder(const std::filesystem::path& folder);

// Gives the file `from` the name `to`, which must be free: a file that has taken that name
// meanwhile is never replaced, and `name_taken` tells that case apart from other failures.
std::error_code MoveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to,
                               bool& name_taken);

// Creates `file` under a fresh temporary name beside `path` and tells the name in `temp`. False
// when no name could be created; the reason is the file's Error, or TempFileError's.
bool CreateTempFile(NewFile& file, const std::filesystem::path& path, std::filesystem::path& temp);

// Why no temporary file could be made: the system's reason, or every name tried was taken.
std::error_code TempFileError(const NewFile& file);

// The folder `path` is in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& path);

// The file that a save replaces, copied aside first when the caller asks for it and the file
// holds anything else than what the caller knows it to hold.
WriteResult KeepOldCopy(const std::filesystem::path& path, const ReplaceOptions& options);

} // namespace quillom::replace_file_system
