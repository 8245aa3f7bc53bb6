// SPDX-License-Identifier: GPL-3.0-or-later
// The one-step file replacement behind saving the profile: temporary file in the same folder,
// written and flushed, then renamed over the old file; the backup copy, made the same way, before
// it when asked. Every failure keeps the system's reason for the caller to tell. What differs
// between systems is in replace_file_linux.cpp and replace_file_windows.cpp.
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

#include "profile/replace_file_system.h"

namespace quillom {
namespace {

namespace fs = std::filesystem;
using namespace replace_file_system;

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

// The reason a C runtime call (a file stream) failed, from errno, which the caller cleared
// before the call; a failure without one counts as an I/O error.
std::error_code RuntimeError() {
    return errno != 0 ? std::error_code(errno, std::generic_category())
                      : std::make_error_code(std::errc::io_error);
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
    out.TakeModeOf(from);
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

namespace replace_file_system {

bool NewFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const int64_t written = WriteSome(bytes);
        if (written < 0) {
            return Failed(SystemError());
        }
        if (written == 0) {
            return Failed(std::make_error_code(std::errc::io_error));
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool NewFile::Finish() {
    const bool flushed = Flush();
    if (!flushed) {
        Failed(SystemError());
    }
    return Close() && flushed;
}

bool NewFile::Close() {
    bool ok = true;
    if (handle_ != -1) {
        ok = CloseSystemHandle();
        handle_ = -1;
    }
    return ok || Failed(SystemError());
}

fs::path FolderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool CreateTempFile(NewFile& file, const fs::path& path, fs::path& temp) {
    NewFile::Created created = NewFile::Created::kNameTaken;
    for (int attempt = 0; attempt < kTempNameAttempts && created == NewFile::Created::kNameTaken;
         ++attempt) {
        temp = TempPathFor(path);
        created = file.Create(temp);
    }
    return created == NewFile::Created::kYes;
}

std::error_code TempFileError(const NewFile& file) {
    return file.Error() ? file.Error() : std::make_error_code(std::errc::file_exists);
}

WriteResult KeepOldCopy(const fs::path& path, const ReplaceOptions& options) {
    if (!options.keep_old_copy || (options.known && FileHolds(path, *options.known))) {
        return {};
    }
    return BackUpFile(path);
}

} // namespace replace_file_system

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

} // namespace quillom
