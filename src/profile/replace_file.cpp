// SPDX-License-Identifier: GPL-3.0-or-later
// The one-step file replacement behind saving the profile: temporary file in the same folder,
// written and flushed, then renamed over the old file; the backup copy, made the same way, before
// it when asked. Every failure keeps the system's reason for the caller to tell.
#include "profile/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillom {
namespace {

namespace fs = std::filesystem;

// Name clashes are settled by the exclusive create; a few attempts cover a leftover file.
constexpr int kTempNameAttempts = 16;
// A temporary file's name: the file's own name, this mark and 16 lower-case hex digits.
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempDigits = 16;
// Copies and comparisons go through the memory in pieces of this size.
constexpr std::size_t kChunkBytes = 64 * 1024;

// FNV-1a, 64 bits: where a fingerprint's hash starts, and the bytes added to it.
constexpr uint64_t kHashStart = 0xcbf29ce484222325ULL;
uint64_t AddToHash(uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash = (hash ^ uint64_t(static_cast<unsigned char>(c))) * 0x100000001b3ULL;
    }
    return hash;
}

uint64_t ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return uint64_t(getpid());
#endif
}

// A name beside the target that no other save picks: process, clock and a running count.
fs::path TempPathFor(const fs::path& path) {
    static uint64_t counter = 0;
    const auto ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mix = ticks ^ (ProcessId() << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
    std::string suffix(kTempMark);
    for (std::size_t digit = 0; digit < kTempDigits; ++digit, mix >>= 4) {
        suffix += "0123456789abcdef"[mix & 15];
    }
    fs::path name = path.filename();
    name += suffix;
    return path.parent_path() / name;
}

// Whether `name` is one TempPathFor gives for a file named `file_name`. Compared in the system's
// own characters, so that no other name in the folder needs converting.
bool IsTempNameFor(const fs::path& name, const fs::path& file_name) {
    fs::path prefix = file_name;
    prefix += kTempMark;
    const fs::path::string_type& text = name.native();
    const fs::path::string_type& start = prefix.native();
    if (text.size() != start.size() + kTempDigits || text.compare(0, start.size(), start) != 0) {
        return false;
    }
    return std::all_of(text.begin() + std::ptrdiff_t(start.size()), text.end(),
                       [](auto c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The reason of the system call that failed last: GetLastError on Windows, errno elsewhere.
std::error_code SystemError() {
#ifdef _WIN32
    return {int(GetLastError()), std::system_category()};
#else
    return {errno, std::system_category()};
#endif
}

// The reason a C runtime call (a file stream) failed, from errno, which the caller cleared
// before the call; a failure without one counts as an I/O error.
std::error_code RuntimeError() {
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
}

// The file a save replaces. On Unix a symbolic link at `path` is followed, through a chain of
// links, to the name it finally stands for (which need not exist yet), so that the rename
// replaces the user's real file instead of the link. Empty for a loop of links or a link that
// cannot be read, with the reason in `error`.
std::optional<fs::path> FinalTarget(const fs::path& path, std::error_code& error) {
#ifdef _WIN32
    (void)error;
    return path;
#else
    // Linux's own limit on links followed in one lookup.
    constexpr int kMaxLinkHops = 40;
    fs::path name = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        std::error_code status_error;
        if (!fs::is_symlink(fs::symlink_status(name, status_error))) {
            return name;
        }
        const fs::path target = fs::read_symlink(name, error);
        if (error) {
            return std::nullopt;
        }
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
#endif
}

// A file made anew for writing: created only where no file of its name exists, written, then
// flushed to the disk and closed. The first failure's reason is kept (Error).
class NewFile {
public:
    enum class Created { kYes, kNameTaken, kFailed };

    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() { Close(); }

    Created Create(const fs::path& path) {
#ifdef _WIN32
        file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ != INVALID_HANDLE_VALUE) {
            return Created::kYes;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return Created::kNameTaken;
        }
#else
        // 0666 lets the umask decide a new file's permissions, as for any file the user makes.
        // O_EXCL also refuses a symbolic link of that name, so nothing is written through one.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return Created::kYes;
        }
        if (errno == EEXIST) {
            return Created::kNameTaken;
        }
#endif
        Failed(SystemError());
        return Created::kFailed;
    }

#ifndef _WIN32
    // Ignored when it fails: file systems without permissions (FAT) refuse it, and a save that
    // is otherwise fine must not fail for that.
    void TakeMode(mode_t mode) {
        (void)::fchmod(fd_, mode & 07777);
    }
#endif

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
#ifdef _WIN32
            DWORD written = 0;
            const DWORD size = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
            if (!WriteFile(file_, bytes.data(), size, &written, nullptr)) {
                return Failed(SystemError());
            }
#else
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                return Failed(SystemError());
            }
#endif
            if (written == 0) {
                return Failed(std::make_error_code(std::errc::io_error));
            }
            bytes.remove_prefix(std::size_t(written));
        }
        return true;
    }

    // Flushes to the disk and closes; false when either fails. Closed in any case.
    bool Finish() {
#ifdef _WIN32
        const bool flushed = FlushFileBuffers(file_) != 0;
#else
        const bool flushed = ::fsync(fd_) == 0;
#endif
        if (!flushed) {
            Failed(SystemError());
        }
        return Close() && flushed;
    }

    bool Close() {
        bool ok = true;
#ifdef _WIN32
        if (file_ != INVALID_HANDLE_VALUE) {
            ok = CloseHandle(file_) != 0;
            file_ = INVALID_HANDLE_VALUE;
        }
#else
        if (fd_ >= 0) {
            ok = ::close(fd_) == 0;
            fd_ = -1;
        }
#endif
        return ok || Failed(SystemError());
    }

    // Why the file could not be created, written or finished.
    const std::error_code& Error() const {
        return error_;
    }

private:
    // Keeps the first reason; always false.
    bool Failed(std::error_code error) {
        if (!error_) {
            error_ = error;
        }
        return false;
    }

#ifdef _WIN32
    HANDLE file_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    std::error_code error_;
};

void RemoveFile(const fs::path& path) {
#ifdef _WIN32
    DeleteFileW(path.c_str());
#else
    ::unlink(path.c_str());
#endif
}

// Creates `file` under a fresh temporary name beside `path` (TempPathFor) and tells the name in
// `temp`. False when no name could be created; the reason is the file's Error.
bool CreateTempFile(NewFile& file, const fs::path& path, fs::path& temp) {
    NewFile::Created created = NewFile::Created::kNameTaken;
    for (int attempt = 0; attempt < kTempNameAttempts && created == NewFile::Created::kNameTaken;
         ++attempt) {
        temp = TempPathFor(path);
        created = file.Create(temp);
    }
    return created == NewFile::Created::kYes;
}

// Why no temporary file could be made: the system's reason, or every name tried was taken.
std::error_code TempFileError(const NewFile& file) {
    return file.Error() ? file.Error() : std::make_error_code(std::errc::file_exists);
}

// Makes a rename or a new name survive a power cut. Best effort: the data is already on the
// disk. Windows journals its folders itself.
void SyncFolder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

// Whether two regular files hold the same bytes; false when either cannot be read.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code error_a;
    std::error_code error_b;
    const auto size_a = fs::file_size(a, error_a);
    const auto size_b = fs::file_size(b, error_b);
    if (error_a || error_b || size_a != size_b) {
        return false;
    }
    std::ifstream in_a(a, std::ios::binary);
    std::ifstream in_b(b, std::ios::binary);
    std::vector<char> chunk_a(kChunkBytes);
    std::vector<char> chunk_b(kChunkBytes);
    while (in_a && in_b) {
        in_a.read(chunk_a.data(), std::streamsize(chunk_a.size()));
        in_b.read(chunk_b.data(), std::streamsize(chunk_b.size()));
        const std::streamsize n = in_a.gcount();
        if (n != in_b.gcount() ||
            !std::equal(chunk_a.begin(), chunk_a.begin() + n, chunk_b.begin())) {
            return false;
        }
    }
    return !in_a.bad() && !in_b.bad() && in_a.eof() && in_b.eof();
}

// The file that a save replaces, copied aside first when the caller asks for it and the file
// holds anything else than what the caller knows it to hold.
WriteResult KeepOldCopy(const fs::path& path, const ReplaceOptions& options) {
    if (!options.keep_old_copy || (options.known && FileHolds(path, *options.known))) {
        return {};
    }
    return BackUpFile(path);
}

// Copies `from`, byte for byte and flushed to the disk, to a new temporary file beside it,
// named as a save names its new file: a copy cut short (the program killed half-way) is then
// removed at the next start like a save's. Returns the copy's name; empty on failure, with the
// reason in `error` and nothing left behind.
fs::path CopyToTempFile(const fs::path& from, std::error_code& error) {
    errno = 0;
    std::ifstream in(from, std::ios::binary);
    if (!in.is_open()) {
        error = RuntimeError();
        return {};
    }
    NewFile out;
    fs::path temp;
    if (!CreateTempFile(out, from, temp)) {
        error = TempFileError(out);
        return {};
    }
#ifndef _WIN32
    struct stat source {};
    if (::stat(from.c_str(), &source) == 0) {
        out.TakeMode(source.st_mode);
    }
#endif
    std::vector<char> chunk(kChunkBytes);
    bool ok = true;
    while (ok && in) {
        errno = 0;
        in.read(chunk.data(), std::streamsize(chunk.size()));
        if (in.bad()) {
            error = RuntimeError();
            ok = false;
            break;
        }
        ok = out.Write(std::string_view(chunk.data(), std::size_t(in.gcount())));
    }
    ok = ok && out.Finish();
    if (!ok) {
        if (!error) {
            error = out.Error();
        }
        out.Close();
        RemoveFile(temp);
        return {};
    }
    return temp;
}

// Gives the file `from` the name `to`, which must be free: a file that has taken that name
// meanwhile is never replaced, and `name_taken` tells that case apart from other failures.
std::error_code MoveToFreeName(const fs::path& from, const fs::path& to, bool& name_taken) {
    name_taken = false;
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING an existing file of that name stops the move.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        return {};
    }
    const DWORD error = GetLastError();
    name_taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return {int(error), std::system_category()};
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        name_taken = errno == EEXIST;
        return SystemError();
    }
    // A file system without that kind of rename: a hard link never replaces either, and the
    // temporary name goes once the file has its own.
    if (::link(from.c_str(), to.c_str()) != 0) {
        name_taken = errno == EEXIST;
        return SystemError();
    }
    RemoveFile(from);
    return {};
#endif
}

void RemoveTempFilesOf(const fs::path& path) {
    const fs::path file_name = path.filename();
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator it(FolderOf(path), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code type_error;
        if (IsTempNameFor(it->path().filename(), file_name) &&
            it->symlink_status(type_error).type() == fs::file_type::regular) {
            stale.push_back(it->path());
        }
    }
    for (const fs::path& file : stale) {
        fs::remove(file, error);
    }
}

class WriteErrorCategoryImpl final : public std::error_category {
public:
    const char* name() const noexcept override { return "quillom file"; }
    std::string message(int error) const override {
        switch (WriteError(error)) {
        case WriteError::kNoFreeBackupName:
            return "every backup name is taken";
        case WriteError::kNotAFile:
            return "it is not a regular file";
        }
        return "unknown error";
    }
};

} // namespace

const std::error_category& WriteErrorCategory() {
    static const WriteErrorCategoryImpl category;
    return category;
}

std::error_code make_error_code(WriteError error) {
    return {int(error), WriteErrorCategory()};
}

FileFingerprint FingerprintOf(std::string_view bytes) {
    return {uint64_t(bytes.size()), AddToHash(kHashStart, bytes)};
}

bool FileHolds(const fs::path& path, const FileFingerprint& expected) {
    std::error_code error;
    // The size alone tells most changes apart without reading the file.
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != expected.size || error) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::vector<char> chunk(kChunkBytes);
    uint64_t hash = kHashStart;
    uint64_t size = 0;
    while (in) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        const auto n = std::size_t(in.gcount());
        hash = AddToHash(hash, std::string_view(chunk.data(), n));
        size += n;
    }
    return !in.bad() && FileFingerprint{size, hash} == expected;
}

WriteResult WriteResult::Failed(std::error_code error) {
    WriteResult result;
    result.error_ = error ? error : std::make_error_code(std::errc::io_error);
    return result;
}

fs::path BackupPath(const fs::path& path, int n) {
    fs::path name = path;
    name += ".bak";
    if (n > 1) {
        name += std::to_string(n);
    }
    return name;
}

WriteResult BackUpFile(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (error) {
        return WriteResult::Failed(error);
    }
    // A directory or a device in the file's place is no profile; the save does not replace it.
    if (!fs::is_regular_file(status)) {
        return {};
    }
    const auto size = fs::file_size(path, error);
    if (error) {
        return WriteResult::Failed(error);
    }
    if (size == 0) {
        return {};
    }
    // The complete copy under its temporary name, made once a free backup name is found.
    fs::path copy;
    auto drop_copy = [&copy] {
        if (!copy.empty()) {
            RemoveFile(copy);
        }
    };
    for (int n = 1; n <= kMaxBackups; ++n) {
        const fs::path backup = BackupPath(path, n);
        std::error_code backup_error;
        const fs::file_status backup_status = fs::symlink_status(backup, backup_error);
        if (backup_status.type() == fs::file_type::not_found) {
            if (copy.empty()) {
                copy = CopyToTempFile(path, error);
                if (copy.empty()) {
                    return WriteResult::Failed(error);
                }
            }
            bool name_taken = false;
            error = MoveToFreeName(copy, backup, name_taken);
            if (!error) {
                // The copy's name must be on the disk before the file it keeps is replaced.
                SyncFolder(FolderOf(backup));
                return {};
            }
            if (!name_taken) {
                drop_copy();
                return WriteResult::Failed(error);
            }
        } else if (fs::is_regular_file(backup_status) && SameBytes(path, backup)) {
            drop_copy();
            return {};
        }
    }
    drop_copy();
    return WriteResult::Failed(WriteError::kNoFreeBackupName);
}

void RemoveStaleTempFiles(const fs::path& path) {
    std::error_code error;
    const std::optional<fs::path> target = FinalTarget(path, error);
    if (!target || !fs::is_regular_file(*target, error)) {
        return;
    }
    // Saves write their new file beside the file they replace, the final target of a link; a
    // save from before the link was made wrote it beside the link, and backups are copied
    // beside the link.
    RemoveTempFilesOf(path);
    if (*target != path) {
        RemoveTempFilesOf(*target);
    }
}

#ifdef _WIN32

namespace {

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

#else

WriteResult ReplaceFileContents(const fs::path& path, std::string_view bytes,
                                const ReplaceOptions& options) {
    std::error_code error;
    const std::optional<fs::path> target = FinalTarget(path, error);
    // A loop of links names no file that could be replaced.
    if (!target) {
        return WriteResult::Failed(error);
    }
    struct stat old {};
    const bool has_old = ::stat(target->c_str(), &old) == 0;
    // Only a file is replaced: the rename would also put the new file in place of a named pipe,
    // a device or a socket (and, run by root, of /dev/null itself).
    if (has_old && S_ISDIR(old.st_mode)) {
        return WriteResult::Failed(std::make_error_code(std::errc::is_a_directory));
    }
    if (has_old && !S_ISREG(old.st_mode)) {
        return WriteResult::Failed(WriteError::kNotAFile);
    }
    // A read-only profile is one the user froze: opening it for writing would fail, so does this.
    if (has_old && ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
        return WriteResult::Failed(SystemError());
    }
    NewFile file;
    fs::path temp;
    if (!CreateTempFile(file, *target, temp)) {
        return WriteResult::Failed(TempFileError(file));
    }
    if (has_old) {
        file.TakeMode(old.st_mode);
    }
    WriteResult result;
    if (!file.Write(bytes) || !file.Finish()) {
        result = WriteResult::Failed(file.Error());
    } else {
        // Only a complete new file lets the old one be copied aside and replaced.
        result = KeepOldCopy(path, options);
    }
    if (result && ::rename(temp.c_str(), target->c_str()) != 0) {
        result = WriteResult::Failed(SystemError());
    }
    if (!result) {
        file.Close();
        RemoveFile(temp);
        return result;
    }
    SyncFolder(FolderOf(*target));
    return {};
}

#endif

} // namespace quillom
