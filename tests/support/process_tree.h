#pragma once
// The processes a test started, found through /proc: a program run under a
// wrapper (faketime, a runner script) gets a signal of its own this way,
// without its wrappers or its neighbours.

#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/temp_files.h"

namespace beacons::testing {

// The processes below `root` (children, their children, ...) that run the
// executable `exe`.
inline std::vector<pid_t> descendantsRunning(pid_t root, const std::filesystem::path& exe) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted = fs::canonical(exe, ec);
    std::multimap<pid_t, pid_t> children;  // parent -> child
    std::map<pid_t, fs::path> executables;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
        const std::string stat = readBytes(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) {
            continue;
        }
        const pid_t parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        children.emplace(parent, pid);
        std::error_code linkError;
        executables[pid] = fs::read_symlink(entry.path() / "exe", linkError);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending = {root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            pending.push_back(it->second);
            if (executables[it->second] == wanted) {
                found.push_back(it->second);
            }
        }
    }
    return found;
}

}  // namespace beacons::testing
