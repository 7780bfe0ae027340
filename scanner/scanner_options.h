#pragma once
// beacons' command line: one scan, --scans N, or --continuous (scans until a
// stop signal), besides --help and --version.

#include "platform/common/program_options.h"
#include "scanner/scanner_program.h"

namespace beacons {

inline constexpr const char* scannerUsageLine =
    "Usage: beacons [--continuous | --scans N] [--help] [--version]";
// More would be years of scans: a typo, not a plan.
inline constexpr int maxScans = 1'000'000;

struct ScannerCommandLine {
    ParsedOptions options;  // Wrong also for a bad --scans value
    ScannerRun run;
};

ScannerCommandLine parseScannerCommandLine(int argc, char** argv);

}  // namespace beacons
