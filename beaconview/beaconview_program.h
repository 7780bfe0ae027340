#pragma once
// beaconview from arguments to exit status, on platform objects that tests
// can replace: the drives, the environment and where the output goes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/environment.h"
#include "platform/common/program_outcome.h"
#include "platform/drives/drives.h"
#include "platform/text/byte_sink.h"
#include "results/result_line.h"

namespace beacons::view {

struct ViewPlatform {
    const Drives& drives;
    const Environment& environment;
    ByteSink& out;
    bool outIsTerminal = false;
    std::int64_t nowUtc_ms = 0;  // the history's "now", for --since
    int terminalColumns = 80;
};

inline constexpr std::string_view defaultResultFile = resultFilePath;

ProgramOutcome runBeaconview(const std::vector<std::string>& args, ViewPlatform& platform);

}  // namespace beacons::view
