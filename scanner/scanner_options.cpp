/*
 * Turns the command line into the number of scans to run. The general parser splits the options
 * first; the loop then checks the values, and any problem found here overwrites the verdict and
 * text in the same result.
 */
#include "scanner/scanner_options.h"

#include <array>
#include <charconv>
#include <string>

namespace beacons {

namespace {

constexpr std::array<ProgramOption, 2> scannerOptions = {{
    {"continuous", false},
    {"scans", true},
}};

}  // namespace

ScannerCommandLine parseScannerCommandLine(int argc, char** argv) {
    ScannerCommandLine line;
    line.options = parseProgramOptions(argc, argv, scannerOptions);
    auto wrong = [&](std::string problem) {
        line.options.verdict = ParsedOptions::Verdict::Wrong;
        line.options.problem = std::move(problem);
        return line;
    };
    bool continuous = false;
    bool counted = false;
    for (const auto& [name, value] : line.options.given) {
        if (name == "continuous") {
            continuous = true;
            line.run.scans = ScannerRun::untilStopped;
            continue;
        }
        int scans = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scans);
        // Overflow sets the error, and "3x" stops before the value's end. Zero must be refused
        // because it equals untilStopped and would run without end.
        if (error != std::errc() || end != value.data() + value.size() || scans < 1 ||
            scans > maxScans) {
            return wrong("--scans takes a number of scans from 1 to " + std::to_string(maxScans) +
                         ", not '" + value + "'");
        }
        counted = true;
        line.run.scans = scans;
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (continuous && counted) {
        return wrong("--continuous and --scans do not go together");
    }
    return line;
}

}  // namespace beacons
