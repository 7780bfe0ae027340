/*
 * Tells whether a program name can be run, much as a shell would look it up: a name with a slash
 * is tested as it stands, others in each directory of the search path.
 */
#include "platform/common/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace beacons {

bool findsProgram(const std::string& name, const std::string& searchPath) {
    if (name.find('/') != std::string::npos) {
        return ::access(name.c_str(), X_OK) == 0;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = searchPath.find(':', start);
        const std::string_view entry =
            std::string_view(searchPath)
                .substr(start, end == std::string::npos ? end : end - start);
        const std::filesystem::path candidate =
            std::filesystem::path(entry.empty() ? std::string_view(".") : entry) / name;
        struct stat st {};
        // The regular-file test is needed because access with X_OK also succeeds on a directory
        // that may be entered.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}

std::string processSearchPath() {
    // The fallback serves only an unset PATH; an empty one is passed on and means the current
    // directory.
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

}  // namespace beacons
