#pragma once
// --help and --version, the convention every Linux user tries first. The
// programs take no other arguments of their own: anything else is ignored.

#include <getopt.h>

#include <cstdio>
#include <string_view>

namespace beacons {

// Prints the usage text or "<program> (beacons) <version>" and returns true
// when one of the two options is on the command line.
inline bool answerStandardOption(int argc, char** argv, std::string_view program,
                                 std::string_view version, std::string_view usage) {
    enum : int { OptionHelp = 256, OptionVersion };
    static const option longOptions[] = {
        {"help", no_argument, nullptr, OptionHelp},
        {"version", no_argument, nullptr, OptionVersion},
        {nullptr, 0, nullptr, 0},
    };
    // "-": every argument in its place, so the first of the two wins; all
    // the others (unknown options, file names) are passed over in silence.
    opterr = 0;
    optind = 0;
    for (int opt = 0; (opt = ::getopt_long(argc, argv, "-:", longOptions, nullptr)) != -1;) {
        if (opt == OptionHelp) {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            return true;
        }
        if (opt == OptionVersion) {
            std::printf("%.*s (beacons) %.*s\n", static_cast<int>(program.size()), program.data(),
                        static_cast<int>(version.size()), version.data());
            return true;
        }
    }
    return false;
}

}  // namespace beacons
