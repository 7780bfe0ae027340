#include "scanner/transceiver_commands.h"

#include <string_view>

namespace beacons {

namespace {

// Leading and trailing blanks off (blanks only, as the settings are stored).
std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

TransceiverCommands buildTransceiverCommands(const ParameterSet& params) {
    TransceiverCommands commands;
    for (std::size_t band = 0; band < bandCount; ++band)
        commands.tuneCommand[band] = "FA000" + params.frequency[band] + ";";
    commands.portSpec =
        "COM" + trimBlanks(params.setting(Setting::serialPort)) + ":9600,N,8,1,DS,CS,CD";
    commands.antennaCommand = "AN" + trimBlanks(params.setting(Setting::antenna)) + ";";
    const std::string_view filter = params.setting(Setting::filterWidth);
    commands.filterCommand = "FW00" + trimBlanks(filter.substr(0, 2)) + ";";
    return commands;
}

bool isSimulation(const ParameterSet& params) {
    return params.setting(Setting::serialPort) == "3";
}

}  // namespace beacons
