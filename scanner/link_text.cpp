/*
 * Picks the link's name, testing for simulation before any port is looked up.
 */
#include "scanner/link_text.h"

#include "platform/serial/com_names.h"
#include "scanner/transceiver_commands.h"

namespace beacons {

std::string linkText(const ParameterSet& params, const Environment* wiring) {
    if (isSimulation(params)) {
        return simulationLinkText;
    }
    const std::string portSpec = buildTransceiverCommands(params).portSpec;
    // Keeps what precedes the colon, or the whole text without one.
    const std::string comName = portSpec.substr(0, portSpec.find(':'));
    if (wiring == nullptr) {
        return comName;
    }
    Result<ComDevice> device = comDevice(comName, *wiring);
    // A failed lookup falls back to the COM name.
    return device ? device->devicePath : comName;
}

}  // namespace beacons
