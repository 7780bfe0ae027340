#pragma once
// The lock-file convention of Linux serial programs: a file LCK..<device> in
// /run/lock (or /var/lock) holding the owner's process id as ten digits and a
// line end. A lock whose process is gone is stale and taken over. Programs
// that honour the convention (a second beacons, terminal programs, modem
// tools) then leave the port alone for the whole run, even while it is
// closed between exchanges.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/common/status.h"
#include "platform/terminal/exit_restorer.h"

namespace beacons {

// "ttyS0" for /dev/ttyS0, "pts_3" for /dev/pts/3: the device's path below
// /dev with '/' as '_' (links such as /dev/serial/by-id/... resolved first).
std::string lockName(const std::string& devicePath);

class DeviceLock {
  public:
    DeviceLock() = default;
    DeviceLock(DeviceLock&& other) noexcept
        : path_(std::exchange(other.path_, {})), removal_(std::move(other.removal_)) {}
    DeviceLock& operator=(DeviceLock&& other) noexcept {
        std::swap(path_, other.path_);
        std::swap(removal_, other.removal_);
        return *this;
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
    // Removes the lock file, if this lock made one.
    ~DeviceLock();

    // Takes the lock for the device in the first of the directories that
    // exists and lets us write; a live lock in any of them is a failure
    // naming its process and file ("label is in use by another program
    // ..."). Where no directory can be written the port goes unlocked: the
    // convention cannot be followed, and flock and TIOCEXCL still hold.
    static Result<DeviceLock> take(const std::string& devicePath, const std::string& label,
                                   const std::vector<std::string>& directories);

    const std::string& path() const { return path_; }  // empty: no lock file

  private:
    std::string path_;
    ExitRestore removal_;
};

}  // namespace beacons
