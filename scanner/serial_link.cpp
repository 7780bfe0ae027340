/*
 * Holds at most one open channel and passes commands and replies through it. With no channel,
 * sending fails, but counting and reading report nothing waiting as a success.
 */
#include "scanner/serial_link.h"

namespace beacons {

Status SerialLink::openLink(std::string_view portSpec, SerialDirection direction) {
    // The old channel goes first, so a failed open leaves the link closed, with the previous label
    // kept.
    closeLink();
    // Without a colon find gives npos, and the whole text is the device name.
    const std::string_view device = portSpec.substr(0, portSpec.find(':'));
    auto channel = ports_.open(device, direction);
    if (!channel) {
        return channel.status();
    }
    channel_ = std::move(*channel);
    portLabel_ = channel_->label().empty() ? std::string(device) : channel_->label();
    return Status::success();
}

Status SerialLink::sendCommand(std::string_view text) {
    if (!channel_) {
        return Status::failure("the serial port is not open");
    }
    std::string line(text);
    line += '\r';
    return channel_->send(line);
}

Result<std::size_t> SerialLink::countWaiting() {
    if (!channel_) {
        return std::size_t{0};
    }
    return channel_->countWaiting();
}

Result<std::string> SerialLink::readWaiting() {
    if (!channel_) {
        return std::string{};
    }
    return channel_->readWaiting();
}

std::vector<std::string> SerialLink::linkNotes(std::string_view portSpec) {
    return ports_.linkNotes(portSpec.substr(0, portSpec.find(':')));
}

// Closing twice is harmless; the reset is what marks the link closed.
void SerialLink::closeLink() {
    if (!channel_) {
        return;
    }
    channel_->close();
    channel_.reset();
}

}  // namespace beacons
