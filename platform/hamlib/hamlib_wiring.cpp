/*
 * Sorts a port's wiring text by its prefix and splits the rest at its colons into a HamlibWiring.
 * There are three results: a filled wiring, a failure that quotes the text, or a success holding
 * no value, which means the text is not a Hamlib form. The text alone is judged; whether the host
 * or device exists shows only when the rig is opened.
 */
#include "platform/hamlib/hamlib_wiring.h"

#include <cctype>

#include "common/text_rules.h"

namespace beacons {

namespace {

constexpr std::string_view rigctldPrefix = "rigctld:";
constexpr std::string_view hamlibPrefix = "hamlib:";
// Seven digits give at most 9999999, so the sum in number() cannot overflow an int.
constexpr std::size_t maxNumberDigits = 7;

std::optional<int> number(std::string_view text) {
    if (text.size() > maxNumberDigits || !allDigits(text)) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

Result<std::optional<HamlibWiring>> rigctld(std::string_view text, std::string_view rest) {
    // The last colon separates the port: "localhost" becomes "localhost:4532" and "localhost:4533"
    // keeps its own port.
    const std::size_t colon = rest.rfind(':');
    std::string_view host = rest;
    int port = rigctldDefaultPort;
    if (colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        const auto given = number(rest.substr(colon + 1));
        if (!given || *given == 0 || *given > 65535) {
            return Status::failure("\"" + std::string(text) + "\": the port must be 1 to 65535");
        }
        port = *given;
    }
    if (host.empty()) {
        return Status::failure("\"" + std::string(text) + "\" names no host (rigctld:HOST[:PORT])");
    }
    HamlibWiring wiring;
    wiring.form = HamlibForm::Rigctld;
    wiring.model = netRigctlModel;
    wiring.pathname = std::string(host) + ":" + std::to_string(port);
    return std::optional<HamlibWiring>(wiring);
}

// The first colon ends the model and the last one starts the baud rate: "1234:/dev/ttyUSB0:9600"
// gives model 1234, /dev/ttyUSB0 and 9600. A device path that itself contains a colon therefore
// needs a baud rate after it.
Result<std::optional<HamlibWiring>> direct(std::string_view text, std::string_view rest) {
    const std::size_t modelEnd = rest.find(':');
    // Without a colon the substr takes the whole rest, which is harmless because the next test
    // refuses that case.
    const auto model = number(rest.substr(0, modelEnd));
    if (modelEnd == std::string_view::npos || !model) {
        return Status::failure("\"" + std::string(text) +
                               "\" wants a model number and a device (hamlib:MODEL:DEVICE[:BAUD])");
    }
    std::string_view device = rest.substr(modelEnd + 1);
    HamlibWiring wiring;
    wiring.model = *model;
    if (const std::size_t colon = device.rfind(':'); colon != std::string_view::npos) {
        const auto baud = number(device.substr(colon + 1));
        if (!baud || *baud == 0) {
            return Status::failure("\"" + std::string(text) + "\": the baud rate must be a number");
        }
        wiring.baud = *baud;
        device = device.substr(0, colon);
    }
    if (device.empty()) {
        return Status::failure("\"" + std::string(text) + "\" names no device");
    }
    wiring.pathname = std::string(device);
    return std::optional<HamlibWiring>(wiring);
}

}  // namespace

std::string HamlibWiring::connection() const {
    if (form == HamlibForm::Rigctld) {
        return "rigctld " + pathname;
    }
    return pathname;
}

Result<std::optional<HamlibWiring>> parseHamlibWiring(std::string_view text) {
    if (text.substr(0, rigctldPrefix.size()) == rigctldPrefix) {
        return rigctld(text, text.substr(rigctldPrefix.size()));
    }
    if (text.substr(0, hamlibPrefix.size()) == hamlibPrefix) {
        return direct(text, text.substr(hamlibPrefix.size()));
    }
    // The outer Result succeeds and the inner optional is empty, so callers must test both.
    return std::optional<HamlibWiring>();
}

}  // namespace beacons
