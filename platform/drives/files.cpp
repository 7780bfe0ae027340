/*
 * Reads and writes host files with POSIX calls and turns errno values into messages that name the
 * path. An atomic write goes through writeReplacing, which sends devices, pipes and names of open
 * files to writeDirectly and other names through followLinks to replaceRegular. That one fills a
 * temporary file beside the target and renames it over the target, so that a reader sees the old
 * content or the new, not a mixture. OutputFile instead writes piece by piece into the named file
 * itself, and its close reports whether the data reached the disk.
 */
#include "platform/drives/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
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
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // Taking zero bytes without an error would make this loop run forever, so it counts as an
        // I/O error.
        if (n == 0) {
            return EIO;
        }
        // After a short write the rest goes out in the next round: if 4 of 10 bytes were taken, 6
        // remain.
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
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) {
        return 0;
    }
    return errno;
}

// Opens a new temporary file beside the target, named so that no other
// writer picks the same one.
std::string temporaryPrefix(const fs::path& target) {
    // The process id, a dash and a counter follow this prefix: process 123 saving "a.txt" first
    // tries ".a.txt.tmp123-0" if its counter is at 0. removeStaleTemporaries reads the id back, so
    // the two must change together.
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
        if (name.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        // The first character that is no digit must be the dash, with at least one digit before
        // it. "123-0" passes; "12x-0" and "-5" are left alone.
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        // A number too large for a process id belongs to no save of ours.
        long long pid = 0;
        const char* digits = rest.data();
        const auto parsed = std::from_chars(digits, digits + dash, pid);
        if (parsed.ec != std::errc() || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
            continue;
        }
        // Signal 0 sends nothing and only asks whether the process exists. A failure other than
        // ESRCH, such as EPERM for another user's process, means it may be running. This process's
        // own files stay too, as another thread may be saving.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        ::unlink(entry.path().c_str());
    }
}

// Returns the descriptor and stores the name in `temporary`, or returns -1 with errno set. The
// file lies in the target's folder because rename cannot move it across file systems.
int openTemporary(const fs::path& target, fs::path& temporary) {
    // Shared by all threads, so two saves in one process get different numbers.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / (temporaryPrefix(target) + std::to_string(::getpid()) +
                                            "-" + std::to_string(counter++));
        // O_EXCL refuses a name that is already taken, even by a link. The mode 0666 is narrowed
        // by the umask, as for an ordinary new file.
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try with the next number; other errors go straight to
        // the caller.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Makes a rename in the folder last through a crash, which syncing the file does not do. A bare
// file name has an empty parent path, which stands for the current folder.
int syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = syncChecked(fd);
    int closeError = closeChecked(fd);
    return error != 0 ? error : closeError;
}

// The order matters: mode, content, sync, close, rename, then sync of the folder. The first error
// is kept and skips the later steps except the close, and until the rename succeeds the target is
// untouched.
Status replaceRegular(const fs::path& path, std::string_view bytes,
                      std::optional<fs::perms> permissions) {
    // Without requested permissions the new file takes over the old one's mode. If there is no old
    // file, the mode given by the umask stays.
    if (!permissions) {
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0) {
            permissions = static_cast<fs::perms>(old.st_mode & 07777);
        }
    }
    fs::path temporary;
    int fd = openTemporary(path, temporary);
    if (fd < 0) {
        return Status::failure(describe("Cannot create a file beside", path, errno));
    }
    int error = 0;
    // fchmod is not subject to the umask. Done before the rename, it keeps the file from appearing
    // under its real name with other rights.
    if (permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = writeAll(fd, bytes);
    }
    if (error == 0) {
        // Synced before the rename; otherwise a crash could leave the target's name on a file
        // whose content never reached the disk.
        error = syncChecked(fd);
    }
    int closeError = closeChecked(fd);
    if (error == 0) {
        error = closeError;
    }
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Status::failure(describe("Cannot write", path, error));
    }
    // At this point the new content is already in place. A failure here means that it may not
    // survive a crash, not that the old file was kept.
    if (int syncError = syncDirectory(path.parent_path()); syncError != 0) {
        return Status::failure(describe("Cannot flush the directory of", path, syncError));
    }
    removeStaleTemporaries(path);
    return Status::success();
}

// The name a symbolic link finally leads to, followed link by link so that a
// link to a file not yet made leads to that new name too.
Result<fs::path> followLinks(const fs::path& path) {
    constexpr int maxLinks = 40;  // as the kernel allows
    fs::path current = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat st {};
        // A name that does not exist ends the walk as well, so a dangling link yields the name the
        // file is to be created under.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(current, ec);
        if (ec) {
            return Status::failure(describe("Cannot follow the link", current, ec.value()));
        }
        // A relative target counts from the folder of the link: /a/l holding "../b/f" leads to
        // /a/../b/f.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return Status::failure(describe("Cannot follow the link", path, ELOOP));
}

// A device or a pipe takes the bytes as they come: no temporary, no rename.
Status writeDirectly(const fs::path& path, std::string_view bytes, bool truncate) {
    // There is no O_CREAT, since the path was found to exist. O_NOCTTY keeps a terminal opened
    // here from becoming the controlling one.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (truncate) {
        flags |= O_TRUNC;
    }
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // This is what a non-blocking open for writing reports for a FIFO that has no reader.
        if (errno == ENXIO) {
            return Status::failure("Cannot write " + path.string() + ": nothing reads from it");
        }
        return Status::failure(describe("Cannot open", path, errno));
    }
    // Non-blocking only so that a FIFO without a reader cannot hang the open.
    int error = 0;
    // Blocking mode must be back before writing, or a full pipe would answer EAGAIN, which
    // writeAll treats as a failure.
    if (const int fileFlags = ::fcntl(fd, F_GETFL);
        fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = writeAll(fd, bytes);
    }
    // The close sits in the initialiser so that it runs after an earlier error too, while that
    // error is the one reported.
    if (const int closeError = closeChecked(fd); error == 0) {
        error = closeError;
    }
    if (error != 0) {
        return Status::failure(describe("Cannot write", path, error));
    }
    return Status::success();
}

// /dev/stdout, /dev/fd/N and /proc/.../fd/N name an open file of the
// process; replacing what they lead to would pull it from under its owner.
bool namesAnOpenFile(const fs::path& path) {
    // Normalised as text, without following links: "/dev/../tmp/x" counts as "/tmp/x" and is
    // replaced in the usual way.
    const std::string text = path.lexically_normal().string();
    return text.rfind("/dev/", 0) == 0 || text.rfind("/proc/", 0) == 0;
}

// A rename needs write permission on the folder, not on the file, so without this test a read-only
// file would be replaced.
bool writeProtected(const fs::path& path, const struct stat& st) {
    // Root may write anything; a file with no write bit at all is still
    // meant to be kept.
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Chooses the way to write by what the path leads to now. If stat fails, as for a new name or a
// dangling link, the path goes on to followLinks. The permissions matter only to replaceRegular;
// direct writes leave the mode as it is.
Status writeReplacing(const fs::path& path, std::string_view bytes,
                      std::optional<fs::perms> permissions) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
            return writeDirectly(path, bytes, false);
        }
        if (!S_ISREG(st.st_mode)) {
            return Status::failure(
                "Cannot write " + path.string() +
                (S_ISDIR(st.st_mode) ? ": it is a directory" : ": it is not a regular file"));
        }
        if (writeProtected(path, st)) {
            return Status::failure("Cannot write " + path.string() + ": it is write-protected");
        }
        // Comes after the protection test, so that a read-only file reached through /dev or /proc
        // is refused too.
        if (namesAnOpenFile(path)) {
            return writeDirectly(path, bytes, true);
        }
    }
    Result<fs::path> target = followLinks(path);
    if (!target) {
        return target.status();
    }
    Status written = replaceRegular(*target, bytes, permissions);
    // The message names the file behind the link, so the path the caller gave is added.
    if (!written && *target != path) {
        return Status::failure(written.message() + " (the target of " + path.string() + ")");
    }
    return written;
}

FileRead failedRead(int error, const fs::path& path, const char* what) {
    FileRead result;
    // ENOTDIR means that a parent in the path is a plain file, so the file cannot exist either and
    // counts as missing.
    result.failure =
        (error == ENOENT || error == ENOTDIR) ? ReadFailure::Missing : ReadFailure::Unreadable;
    result.message = describe(what, path, error);
    return result;
}

}  // namespace

FileRead readTextFile(const fs::path& path, std::size_t limit_bytes) {
    // O_NONBLOCK keeps a FIFO from hanging the open; fstat then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return failedRead(errno, path, "Cannot open");
    }
    FileRead result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The error is recorded before the close, which may change errno.
        result = failedRead(errno, path, "Cannot read");
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        result.message =
            "Cannot read " + path.string() +
            (S_ISDIR(st.st_mode) ? ": it is a directory" : ": it is not a regular file");
        return result;
    }
    // One byte more than the limit tells a file at the limit from a longer one.
    std::string buffer(limit_bytes + 1, '\0');
    std::size_t filled = 0;
    // With a limit of 4 the buffer holds 5 bytes. A file of 4 fills 4 and then meets its end; a
    // longer one fills all 5 and is refused below. The size from fstat is not used, as the file
    // may grow meanwhile.
    while (filled < buffer.size()) {
        ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result = failedRead(errno, path, "Cannot read");
            // The file was opened, so whatever the error number says, it is not missing.
            result.failure = ReadFailure::Unreadable;
            ::close(fd);
            return result;
        }
        if (n == 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (filled > limit_bytes) {
        result.message = "Cannot read " + path.string() + ": it is longer than " +
                         std::to_string(limit_bytes / 1024) + " KB, far too long for this file";
        return result;
    }
    buffer.resize(filled);
    result.bytes = std::move(buffer);
    result.ok = true;
    return result;
}

// Reads to the end without a size limit and accepts pipes and devices, unlike readTextFile. It
// therefore waits as long as a pipe's writer stays open.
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
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            result.message = describe("Cannot read", path, errno);
            ::close(fd);
            // What was read before the error is dropped, so a failed read does not hand out half a
            // file.
            result.bytes.clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.ok = true;
    return result;
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
    // No permissions given: an existing file's mode is kept.
    return writeReplacing(path, bytes, std::nullopt);
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes, fs::perms permissions) {
    // The mask drops bits outside the mode. The permissions given here win over those of an
    // existing file.
    return writeReplacing(path, bytes, permissions & fs::perms::mask);
}

Status checkCanCreateIn(const fs::path& dir) {
    fs::path probe;
    // Creating a file is the real test, as it also meets a read-only file system. The name becomes
    // ".probe.tmp" with the process id and a number, so a file called "probe" is not touched.
    const int fd = openTemporary(dir / "probe", probe);
    if (fd < 0) {
        return Status::failure(describe("Cannot create a file in", dir, errno));
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return Status::success();
}

Result<std::unique_ptr<OutputFile>> OutputFile::create(const fs::path& path) {
    // O_TRUNC empties an existing file at once, so its old content is gone even if nothing is
    // written afterwards.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Status::failure(describe("Cannot create", path, errno));
    }
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path));
}

OutputFile::OutputFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

// Closes without syncing and drops any error. A caller that must know whether the data arrived has
// to call close() first.
OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Status OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        return Status::failure("Cannot write " + path_.string() + ": the file is closed");
    }
    // On failure the part already written stays in the file.
    if (int error = writeAll(fd_, bytes); error != 0) {
        return Status::failure(describe("Cannot write", path_, error));
    }
    return Status::success();
}

Status OutputFile::close() {
    // A second close does nothing and succeeds, even if the first one failed, so the first result
    // is the one to check.
    if (fd_ < 0) {
        return Status::success();
    }
    int error = syncChecked(fd_);
    int closeError = closeChecked(fd_);
    // Cleared even after a failed close, because the number may soon belong to another file that
    // the destructor would then close.
    fd_ = -1;
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        return Status::failure(describe("Cannot write", path_, error));
    }
    return Status::success();
}

}  // namespace beacons
