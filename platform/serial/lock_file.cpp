/*
 * Claims a serial device by means of lock files. DeviceLock::take builds the file name from the
 * resolved device path, goes through the existing directories for locks left by others, and then
 * makes its own in the first one that lets it write. The file is filled under a temporary name
 * before it is linked into place, so other programs never read a half-written lock. The DeviceLock
 * returned owns the file and removes it when destroyed.
 */
#include "platform/serial/lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace beacons {

namespace {

// A real lock file is eleven bytes; anything past this is not one.
constexpr std::size_t lockBytes_max = 64;
// Bounds the retries when other programs keep making the lock between our check and our link.
constexpr int takeAttempts = 5;

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

// The process id in a lock file: ASCII digits, blanks around them allowed.
std::optional<pid_t> lockOwner(const std::string& path, bool& exists) {
    exists = false;
    // O_NOFOLLOW refuses a symbolic link in the lock's place, and O_NONBLOCK keeps a FIFO of that
    // name from holding the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only ENOENT means there is no lock. One that cannot be opened counts as present, so the
        // port is reported busy rather than taken.
        exists = errno != ENOENT;
        return std::nullopt;
    }
    exists = true;
    char text[lockBytes_max + 1] = {};
    // At most 64 of the 65 zeroed bytes are filled, so the text always ends in a null for strtol.
    const ssize_t n = ::read(fd, text, lockBytes_max);
    ::close(fd);
    if (n <= 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\n' || *end == '\r')) {
        ++end;
    }
    // "      1234" with its line end gives 1234; an empty text, "12x" or "0" gives no owner. Zero
    // and negative numbers must not pass, since kill would take them as process groups.
    if (end == text || end == nullptr || *end != '\0' || pid <= 0 || pid > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

// Signal 0 sends nothing and only tests. EPERM means the process exists but belongs to another
// user.
bool processAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

Status busy(const std::string& label, const std::string& detail) {
    return Status::failure(label + " is in use by another program (" + detail + ")");
}

// A live foreign lock is a failure; a stale one (its process gone, or our
// own id left by an earlier process) is removed.
Status clearStale(const std::string& path, const std::string& label) {
    bool exists = false;
    const std::optional<pid_t> owner = lockOwner(path, exists);
    if (!exists) {
        return Status::success();
    }
    if (!owner) {
        return busy(label, "lock file " + path + " names no process");
    }
    if (*owner != ::getpid() && processAlive(*owner)) {
        return busy(label, "process " + std::to_string(*owner) + ", lock file " + path);
    }
    // ENOENT here means another program removed the stale file first, which serves as well.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return busy(label,
                    "stale lock file " + path + " cannot be removed: " + std::strerror(errno));
    }
    return Status::success();
}

enum class Made { Yes, Exists, CannotWrite };

// Written beside the lock under a name of our own, then linked to the lock's
// name: the link fails if another program got there first.
Made makeLock(const std::string& dir, const std::string& path) {
    // The process id keeps running programs apart; a leftover from an earlier process with our id
    // is removed first, or O_EXCL would fail.
    const std::string temporary = dir + "/LTMP." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Made::CannotWrite;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::fchmod(fd, 0644);  // readable by everyone, whatever the umask
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return Made::CannotWrite;
    }
    const int linked = ::link(temporary.c_str(), path.c_str());
    // Saved at once, because the unlink that follows may change errno.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) {
        return Made::Yes;
    }
    return linkError == EEXIST ? Made::Exists : Made::CannotWrite;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string lockName(const std::string& devicePath) {
    std::string path = realPath(devicePath);
    // Outside /dev only the last part counts: /tmp/port0 gives "port0".
    if (path.rfind("/dev/", 0) == 0) {
        path = path.substr(5);
    } else if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) {
        path = path.substr(slash + 1);
    }
    for (char& c : path) {
        if (c == '/') {
            c = '_';
        }
    }
    return path;
}

DeviceLock::~DeviceLock() {
    // Empty for a lock that was moved from or never made a file, so only the final holder removes
    // it.
    if (!path_.empty()) {
        removal_.release();
        ::unlink(path_.c_str());
    }
}

Result<DeviceLock> DeviceLock::take(const std::string& devicePath, const std::string& label,
                                    const std::vector<std::string>& directories) {
    const std::string name = "LCK.." + lockName(devicePath);
    std::vector<std::string> dirs;  // existing ones, each once (/var/lock is often /run/lock)
    for (const std::string& d : directories) {
        const std::string real = realPath(d);
        if (isDirectory(real) && std::find(dirs.begin(), dirs.end(), real) == dirs.end()) {
            dirs.push_back(real);
        }
    }
    for (int attempt = 0; attempt < takeAttempts; ++attempt) {
        // Every directory is checked before a lock is made in any, since another program may keep
        // its lock in a different one.
        for (const std::string& d : dirs) {
            if (Status clear = clearStale(d + "/" + name, label); !clear.ok()) {
                return clear;
            }
        }
        bool raced = false;
        for (const std::string& d : dirs) {
            const std::string path = d + "/" + name;
            const Made made = makeLock(d, path);
            if (made == Made::Yes) {
                DeviceLock lock;
                lock.path_ = path;
                lock.removal_ = ExitRestore::removeFile(path);
                return lock;
            }
            // Someone made the lock after clearStale looked, so the next attempt starts over and
            // examines the new owner. CannotWrite just moves on to the next directory.
            if (made == Made::Exists) {
                raced = true;
                break;
            }
        }
        if (!raced) {
            return DeviceLock{};  // no directory we may write: unlocked
        }
    }
    // Getting here takes a lost race on each attempt, and so at least one directory; dirs.front()
    // is valid.
    return busy(label, "lock file " + dirs.front() + "/" + name + " keeps coming back");
}

}  // namespace beacons
