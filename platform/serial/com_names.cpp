/*
 * Validates a DOS port name in either case and gives the host device for it, taken from the port's
 * environment variable or else computed from its number.
 */
#include "platform/serial/com_names.h"

#include <cctype>

#include "common/text_rules.h"

namespace beacons {

namespace {

// Keeps std::stoi far from overflow: the highest port is COM999, by default /dev/ttyS998.
constexpr std::size_t maxPortDigits = 3;

bool isDigits(std::string_view text) {
    return text.size() <= maxPortDigits && allDigits(text);
}

}  // namespace

Result<ComDevice> comDevice(std::string_view comName, const Environment& environment) {
    std::string upper;
    for (char c : comName) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string_view digits = std::string_view(upper).substr(upper.size() >= 3 ? 3 : 0);
    // A leading zero is refused, so COM0 and COM01 are no ports and each port has one spelling.
    if (upper.rfind("COM", 0) != 0 || !isDigits(digits) || digits.front() == '0') {
        return Status::failure("serial port \"" + std::string(comName) + "\" does not exist");
    }

    const int number = std::stoi(std::string(digits));
    const std::string variable = "BEACONS_" + upper;
    std::string path = "/dev/ttyS" + std::to_string(number - 1);
    if (auto configured = environment.get(variable); configured && !configured->empty()) {
        path = *configured;
    }
    return ComDevice{upper, path};
}

}  // namespace beacons
