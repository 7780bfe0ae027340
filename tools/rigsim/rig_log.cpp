/*
 * Formats one line of the command log, escaping the command itself but taking the reply as given,
 * because that field may be a marker word or text already escaped.
 */
#include "tools/rigsim/rig_log.h"

#include <cstdio>

namespace beacons::rigsim {

std::string escapeBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xFF would be negative and print as more than two
        // hex digits. Tabs and line ends are escaped too, so a command cannot break the fields.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string logLine(std::string_view stamp, std::string_view command, std::string_view reply,
                    const std::vector<std::string>& notes) {
    std::string line(stamp);
    line += '\t';
    line += escapeBytes(command);
    line += '\t';
    line += reply;
    line += '\t';
    if (notes.empty()) {
        line += '-';
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += notes[i];
    }
    line += '\n';
    return line;
}

}  // namespace beacons::rigsim
