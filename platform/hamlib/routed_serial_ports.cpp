/*
 * Decides for each open whether a port goes to the serial devices or to a Hamlib link. The wiring
 * text is looked up and parsed on each call, but a link is made only the first time and then
 * reused; later opens just get a new channel on it. Locks and links are stored under the same port
 * name.
 */
#include "platform/hamlib/routed_serial_ports.h"

#include "platform/hamlib/hamlib_rig.h"
#include "platform/serial/com_names.h"

namespace beacons {

RoutedSerialPorts::RoutedSerialPorts(Environment environment, SerialPorts& devices,
                                     RigOpener opener, std::vector<std::string> lockDirectories)
    : environment_(std::move(environment)),
      devices_(devices),
      opener_(std::move(opener)),
      lockDirectories_(std::move(lockDirectories)) {
    if (!opener_) {
        opener_ = openHamlibRig;
    }
}

Result<std::unique_ptr<SerialChannel>> RoutedSerialPorts::open(std::string_view comName,
                                                               SerialDirection direction) {
    Result<ComDevice> device = comDevice(comName, environment_);
    if (!device) {
        return device.status();
    }
    Result<std::optional<HamlibWiring>> wiring = parseHamlibWiring(device->devicePath);
    if (!wiring) {
        // The parser knows only the text, so the port's name is added here.
        return Status::failure(device->comName + ": " + wiring.message());
    }
    if (!*wiring) {
        return devices_.open(comName, direction);
    }

    // Searched by the name comDevice returns, not by the caller's spelling.
    auto held = links_.find(device->comName);
    if (held == links_.end()) {
        const std::string label = device->comName + " (" + (*wiring)->connection() + ")";
        // The device is ours before Hamlib touches it; rigctld holds its own.
        DeviceLock lock;
        if ((*wiring)->form == HamlibForm::Direct) {
            Result<DeviceLock> taken =
                DeviceLock::take((*wiring)->pathname, label, lockDirectories_);
            if (!taken) {
                return taken.status();
            }
            lock = std::move(*taken);
        }
        // If this fails nothing has been stored, so the next open starts afresh with lock and rig.
        Result<std::unique_ptr<RigControl>> rig = opener_(**wiring, label);
        if (!rig) {
            return rig.status();
        }
        locks_.emplace(device->comName, std::move(lock));
        held = links_.emplace(device->comName, std::make_unique<HamlibLink>(std::move(*rig), label))
                   .first;
    }
    // The new channel takes the place of an earlier one on the same link. The direction plays no
    // part here; it matters only to the serial devices.
    return held->second->openChannel();
}

std::vector<std::string> RoutedSerialPorts::linkNotes(std::string_view comName) {
    Result<ComDevice> device = comDevice(comName, environment_);
    if (!device) {
        return {};
    }
    const auto held = links_.find(device->comName);
    // Empty too for a Hamlib port that has not been opened yet, since the link is made by open.
    return held == links_.end() ? std::vector<std::string>{} : held->second->notes();
}

}  // namespace beacons
