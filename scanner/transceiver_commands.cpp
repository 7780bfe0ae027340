/*
 * Joins fixed command prefixes with the parameter set's texts, unchecked here. Frequencies come
 * straight from the set, while port, antenna and filter pass through decodeSettings first.
 */
#include "scanner/transceiver_commands.h"

namespace beacons {

TransceiverCommands buildTransceiverCommands(const ParameterSet& params) {
    TransceiverCommands commands;
    for (std::size_t band = 0; band < bandCount; ++band) {
        commands.tuneCommand[band] = "FA000" + params.frequency[band] + ";";
    }
    const DecodedSettings settings = decodeSettings(params);
    commands.portSpec = settings.port.comName + ":9600,N,8,1,DS,CS,CD";
    commands.antennaCommand = "AN" + settings.antenna + ";";
    commands.filterCommand = "FW00" + settings.filterTens + ";";
    return commands;
}

}  // namespace beacons
