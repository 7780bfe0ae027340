#pragma once
// A directory made read-only for the test process and the programs it starts.
// An ordinary user loses the write permission. Root, whom permissions do not
// stop, gets a read-only bind mount in a mount namespace of the test process
// alone, as a read-only disk or share would be: writes fail with EROFS.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace beacons::testing {

class ReadOnlyDirectory {
  public:
    explicit ReadOnlyDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {
        if (::geteuid() != 0) {
            if (::chmod(dir_.c_str(), 0555) != 0) {
                fail("chmod");
            }
            return;
        }
        mountReadOnly();
    }
    ~ReadOnlyDirectory() {
        if (mounted_) {
            ::umount2(dir_.c_str(), MNT_DETACH);
        } else if (::geteuid() != 0) {
            ::chmod(dir_.c_str(), 0755);
        }
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    // Empty when the directory is read-only now; otherwise why it is not.
    const std::string& failure() const { return failure_; }
    // What a file made there fails with, as strerror puts it.
    std::string writeError() const { return std::strerror(mounted_ ? EROFS : EACCES); }

  private:
    void mountReadOnly() {
        // Private propagation first, so that the mount never shows outside.
        if (::unshare(CLONE_NEWNS) != 0) {
            return fail("unshare");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return fail("private mounts");
        }
        if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return fail("bind mount");
        }
        mounted_ = true;
        if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
            fail("read-only remount");
        }
    }
    void fail(const char* step) { failure_ = std::string(step) + ": " + std::strerror(errno); }

    std::filesystem::path dir_;
    std::string failure_;
    bool mounted_ = false;
};

}  // namespace beacons::testing
