#pragma once
// The platform tests' file helpers on top of the shared temporary directory:
// files laid out with their folders and modes, and a tree listed back.

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_files.h"

namespace beacons::testing {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes,
                      mode_t mode = 0644) {
    std::filesystem::create_directories(path.parent_path());
    writeBytes(path, bytes);
    ::chmod(path.c_str(), mode);
}

// Every entry below a directory, as relative paths ("sub/x.txt").
inline std::set<std::string> listTree(const std::filesystem::path& dir) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        entries.insert(entry.path().lexically_relative(dir).string());
    }
    return entries;
}

}  // namespace beacons::testing
