#pragma once
// --help and --version, the convention every Linux user tries first. The
// programs take no other arguments of their own: anything else is ignored.

#include <cstdio>
#include <string_view>

namespace beacons {

// Prints the usage text or "<program> (beacons) <version>" and returns true
// when one of the two options is on the command line.
inline bool answerStandardOption(int argc, char** argv, std::string_view program,
                                 std::string_view version, std::string_view usage) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return true;
        }
        if (arg == "--version") {
            std::printf("%.*s (beacons) %.*s\n", static_cast<int>(program.size()), program.data(),
                        static_cast<int>(version.size()), version.data());
            return true;
        }
    }
    return false;
}

}  // namespace beacons
