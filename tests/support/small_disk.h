#pragma once
// A small tmpfs of its own, where the test may mount one (root in a
// container that allows it); the mount goes with the object.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>

namespace beacons::testing {

class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& where, const char* options) : where_(where) {
        std::filesystem::create_directories(where);
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    bool remountReadOnly() {
        return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    std::uint64_t freeBytes() const {
        struct statvfs fs {};
        if (::statvfs(where_.c_str(), &fs) != 0) {
            return 0;
        }
        return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace beacons::testing
