#pragma once
// beaconview's command line: [--svg FILE] [RESULTFILE], --help, --version.

#include <optional>
#include <string>
#include <vector>

#include "platform/common/status.h"

namespace beacons::view {

enum class Action { ShowGrid, WriteSvg, Help, Version };

struct Options {
    Action action = Action::ShowGrid;
    std::string svgPath;                    // WriteSvg: the picture's file, "-" for stdout
    std::optional<std::string> resultPath;  // a host file; none: a:\BEACON.TXT
};

// The arguments after the program name.
Result<Options> parseOptions(const std::vector<std::string>& args);

extern const char* const usageText;

}  // namespace beacons::view
