// The one-step file replacement behind saving the profile: temporary file in the same folder,
// written and flushed, then renamed over the old file.
#include "profile/replace_file.h"

#include <chrono>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillom {
namespace {

namespace fs = std::filesystem;

// Name clashes are settled by the exclusive create; a few attempts cover a leftover file.
constexpr int kTempNameAttempts = 16;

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
    std::string suffix = ".tmp-";
    for (int digit = 0; digit < 16; ++digit, mix >>= 4) {
        suffix += "0123456789abcdef"[mix & 15];
    }
    fs::path name = path.filename();
    name += suffix;
    return path.parent_path() / name;
}

} // namespace

#ifdef _WIN32

bool ReplaceFileContents(const fs::path& path, std::string_view bytes) {
    const DWORD old_attributes = GetFileAttributesW(path.c_str());
    const bool has_old = old_attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only profile is one the user froze: opening it for writing would fail, so does this.
    // ReplaceFileW would also move a directory aside, so one in the file's place stops it here.
    if (has_old && (old_attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    fs::path temp;
    for (int attempt = 0; attempt < kTempNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempPathFor(path);
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = true;
    while (ok && !bytes.empty()) {
        DWORD written = 0;
        ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written > 0;
        bytes.remove_prefix(ok ? written : bytes.size());
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // ReplaceFileW carries the old file's attributes and access rights over to the new one.
    if (ok && has_old) {
        ok = ReplaceFileW(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr);
    } else if (ok) {
        ok = MoveFileExW(temp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
    }
    return ok;
}

#else

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

// Makes the rename itself survive a power cut. Best effort: the data is already on the disk.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReplaceFileContents(const fs::path& path, std::string_view bytes) {
    struct stat old {};
    const bool has_old = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A read-only profile is one the user froze: opening it for writing would fail, so does this.
    if (has_old && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    int fd = -1;
    fs::path temp;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp = TempPathFor(path);
        // 0666 lets the umask decide a new profile's permissions, as for any file the user makes.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    if (has_old) {
        // Ignored when it fails: file systems without permissions (FAT) refuse it, and a save
        // that is otherwise fine must not fail for that.
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
    return true;
}

#endif

} // namespace quillom
