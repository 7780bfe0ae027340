#pragma once
// The command texts built once from the parameter set.

#include <array>
#include <string>

#include "params/parameter_set.h"
#include "params/settings.h"

namespace beacons {

struct TransceiverCommands {
    // Only the name before the colon is read (SerialLink::openLink): the
    // serial driver sets the line itself, so the rest is a record of it.
    std::string portSpec;                              // "COM1:9600,N,8,1,DS,CS,CD"
    std::string antennaCommand;                        // "AN1;"
    std::string filterCommand;                         // "FW0005;"
    std::array<std::string, bandCount> tuneCommand{};  // "FA00014100000;" (index 0 = band 1)
};

TransceiverCommands buildTransceiverCommands(const ParameterSet& params);

}  // namespace beacons
