#include "platform/drives/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace beacons {
namespace fs = std::filesystem;
namespace {

std::string describe(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Writes everything, retrying short writes; returns 0 or the errno.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int closeChecked(int fd) {
    // Linux releases the descriptor even when close fails: never retry.
    return ::close(fd) == 0 ? 0 : errno;
}

// Devices and pipes cannot be synced; that is no failure of the write.
int syncChecked(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return 0;
    return errno;
}

// Opens a new temporary file beside the target, named so that no other
// writer picks the same one.
std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".tmp";
}

// A save killed halfway leaves its temporary file behind. Each save removes
// those of processes that no longer run, so they never pile up; a save still
// in progress in another process keeps its own.
void removeStaleTemporaries(const fs::path& target) {
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
            continue;
        const long pid = std::stol(rest.substr(0, dash));
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink(entry.path().c_str());
    }
}

int openTemporary(const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / (temporaryPrefix(target) + std::to_string(::getpid()) +
                                            "-" + std::to_string(counter++));
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = syncChecked(fd);
    int closeError = closeChecked(fd);
    return error != 0 ? error : closeError;
}

Status writeReplacing(const fs::path& path, std::string_view bytes,
                      std::optional<fs::perms> permissions) {
    if (!permissions) {
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0)
            permissions = static_cast<fs::perms>(old.st_mode & 07777);
    }
    fs::path temporary;
    int fd = openTemporary(path, temporary);
    if (fd < 0)
        return Status::failure(describe("Cannot create a file beside", path, errno));
    int error = 0;
    if (permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0)
        error = errno;
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0)
        error = syncChecked(fd);
    int closeError = closeChecked(fd);
    if (error == 0)
        error = closeError;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Status::failure(describe("Cannot write", path, error));
    }
    if (int syncError = syncDirectory(path.parent_path()); syncError != 0)
        return Status::failure(describe("Cannot flush the directory of", path, syncError));
    removeStaleTemporaries(path);
    return Status::success();
}

}  // namespace

FileRead readWholeFile(const fs::path& path) {
    FileRead result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        result.failure =
            (error == ENOENT || error == ENOTDIR) ? ReadFailure::Missing : ReadFailure::Unreadable;
        result.message = describe("Cannot open", path, error);
        return result;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.message = describe("Cannot read", path, errno);
            ::close(fd);
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.ok = true;
    return result;
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
    return writeReplacing(path, bytes, std::nullopt);
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes, fs::perms permissions) {
    return writeReplacing(path, bytes, permissions & fs::perms::mask);
}

Result<std::unique_ptr<OutputFile>> OutputFile::create(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Status::failure(describe("Cannot create", path, errno));
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path));
}

OutputFile::OutputFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

Status OutputFile::write(std::string_view bytes) {
    if (fd_ < 0)
        return Status::failure("Cannot write " + path_.string() + ": the file is closed");
    if (int error = writeAll(fd_, bytes); error != 0)
        return Status::failure(describe("Cannot write", path_, error));
    return Status::success();
}

Status OutputFile::close() {
    if (fd_ < 0)
        return Status::success();
    int error = syncChecked(fd_);
    int closeError = closeChecked(fd_);
    fd_ = -1;
    if (error == 0)
        error = closeError;
    if (error != 0)
        return Status::failure(describe("Cannot write", path_, error));
    return Status::success();
}

}  // namespace beacons
