// SPDX-License-Identifier: GPL-3.0-or-later
// The file replacement's Linux half: files through descriptors, symbolic links followed to the
// user's real file, renames that never replace (renameat2, else a hard link), the folder
// flushed after a rename, and the save renamed over the old file.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile/replace_file.h"
#include "profile/replace_file_system.h"

namespace quillom {

namespace fs = std::filesystem;

namespace replace_file_system {

NewFile::Created NewFile::Create(const fs::path& path) {
    // 0666 lets the umask decide a new file's permissions, as for any file the user makes.
    // O_EXCL also refuses a symbolic link of that name, so nothing is written through one.
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle_ >= 0) {
        return Created::kYes;
    }
    if (errno == EEXIST) {
        return Created::kNameTaken;
    }
    Failed(SystemError());
    return Created::kFailed;
}

void NewFile::TakeModeOf(const fs::path& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0) {
        TakeMode(st.st_mode);
    }
}

void NewFile::TakeMode(uint32_t mode) {
    (void)::fchmod(int(handle_), mode & 07777);
}

int64_t NewFile::WriteSome(std::string_view bytes) {
    for (;;) {
        const ssize_t written = ::write(int(handle_), bytes.data(), bytes.size());
        if (written >= 0 || errno != EINTR) {
            return written;
        }
    }
}

bool NewFile::Flush() {
    return ::fsync(int(handle_)) == 0;
}

bool NewFile::CloseSystemHandle() {
    return ::close(int(handle_)) == 0;
}

uint64_t ProcessId() {
    return uint64_t(getpid());
}

std::error_code SystemError() {
    return {errno, std::system_category()};
}

std::optional<fs::path> FinalTarget(const fs::path& path, std::error_code& error) {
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
}

void RemoveFile(const fs::path& path) {
    ::unlink(path.c_str());
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::error_code MoveToFreeName(const fs::path& from, const fs::path& to, bool& name_taken) {
    name_taken = false;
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
}

} // namespace replace_file_system

using namespace replace_file_system;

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

} // namespace quillom
