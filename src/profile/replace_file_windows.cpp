// SPDX-License-Identifier: GPL-3.0-or-later
// The file replacement's Windows half: files through handles, moves that never replace, and the
// save put in place by ReplaceFileW, with a plain move where ReplaceFileW fails half-way.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <windows.h>

#include "profile/replace_file.h"
#include "profile/replace_file_system.h"

namespace quillom {

namespace fs = std::filesystem;

namespace replace_file_system {

NewFile::Created NewFile::Create(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    handle_ = intptr_t(file);
    if (file != INVALID_HANDLE_VALUE) {
        return Created::kYes;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        return Created::kNameTaken;
    }
    Failed(SystemError());
    return Created::kFailed;
}

void NewFile::TakeModeOf(const fs::path& /*source*/) {}

void NewFile::TakeMode(uint32_t /*mode*/) {}

int64_t NewFile::WriteSome(std::string_view bytes) {
    DWORD written = 0;
    const DWORD size = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(HANDLE(handle_), bytes.data(), size, &written, nullptr)) {
        return -1;
    }
    return written;
}

bool NewFile::Flush() {
    return FlushFileBuffers(HANDLE(handle_)) != 0;
}

bool NewFile::CloseSystemHandle() {
    return ::CloseHandle(HANDLE(handle_)) != 0;
}

uint64_t ProcessId() {
    return GetCurrentProcessId();
}

std::error_code SystemError() {
    return {int(GetLastError()), std::system_category()};
}

std::optional<fs::path> FinalTarget(const fs::path& path, std::error_code& /*error*/) {
    return path;
}

void RemoveFile(const fs::path& path) {
    DeleteFileW(path.c_str());
}

void SyncFolder(const fs::path& /*folder*/) {}

std::error_code MoveToFreeName(const fs::path& from, const fs::path& to, bool& name_taken) {
    name_taken = false;
    // Without MOVEFILE_REPLACE_EXISTING an existing file of that name stops the move.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        return {};
    }
    const DWORD error = GetLastError();
    name_taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return {int(error), std::system_category()};
}

} // namespace replace_file_system

namespace {

using namespace replace_file_system;

int SystemReplaceFile(const wchar_t* replaced, const wchar_t* replacement) {
    // ReplaceFileW carries the old file's attributes and access rights over to the new one.
    return ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr);
}

// Moves the new file over `path`.
std::error_code MoveIntoPlace(const fs::path& temp, const fs::path& path) {
    if (MoveFileExW(temp.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        return {};
    }
    return SystemError();
}

} // namespace

WriteResult ReplaceFileContents(const fs::path& path, std::string_view bytes,
                                const ReplaceOptions& options) {
    const DWORD old_attributes = GetFileAttributesW(path.c_str());
    const bool has_old = old_attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only profile is one the user froze: opening it for writing would fail, so does this.
    // ReplaceFileW would also move a directory aside, so one in the file's place stops it here.
    if (has_old && (old_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return WriteResult::Failed(std::make_error_code(std::errc::is_a_directory));
    }
    if (has_old && (old_attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return WriteResult::Failed({int(ERROR_ACCESS_DENIED), std::system_category()});
    }
    NewFile file;
    fs::path temp;
    if (!CreateTempFile(file, path, temp)) {
        return WriteResult::Failed(TempFileError(file));
    }
    WriteResult result;
    if (!file.Write(bytes) || !file.Finish()) {
        result = WriteResult::Failed(file.Error());
    } else {
        // Only a complete new file lets the old one be copied aside and replaced.
        result = KeepOldCopy(path, options);
    }
    if (result && !has_old) {
        if (const std::error_code error = MoveIntoPlace(temp, path)) {
            result = WriteResult::Failed(error);
        }
    } else if (result) {
        const ReplaceFileCall replace =
            options.replace_file != nullptr ? options.replace_file : SystemReplaceFile;
        if (replace(path.c_str(), temp.c_str()) != 0) {
            return {};
        }
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
            error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file may already be gone (or moved to a name of the system's choosing),
            // and the new one is then the only profile left: it goes into place by a plain
            // move, and stays where it is should even that fail.
            const std::error_code moved = MoveIntoPlace(temp, path);
            return moved ? WriteResult::Failed(moved) : WriteResult();
        }
        result = WriteResult::Failed({int(error), std::system_category()});
    }
    if (!result) {
        file.Close();
        RemoveFile(temp);
    }
    return result;
}

} // namespace quillom
