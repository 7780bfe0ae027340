#include "tools/rigsim/cat_commands.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace beacons::rigsim {

namespace {

const CatAnswer refused{CommandKind::Unknown, std::string("?;")};

bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    }
    return true;
}

std::string numbered(std::string_view name, long value, int width) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", width, value);
    return std::string(name) + digits + ";";
}

CatAnswer query(std::string reply) {
    return {CommandKind::Query, std::move(reply)};
}
CatAnswer taken() {
    return {CommandKind::Set, std::nullopt};
}

// A one-digit setting within [low, high]: "XX;" asks, "XXn;" sets.
CatAnswer digitSetting(std::string_view name, std::string_view argument, int& value, int low,
                       int high) {
    if (argument.empty())
        return query(numbered(name, value, 1));
    if (argument.size() != 1 || !allDigits(argument) || argument[0] - '0' < low ||
        argument[0] - '0' > high)
        return refused;
    value = argument[0] - '0';
    return taken();
}

CatAnswer frequency(std::string_view name, std::string_view argument, long& frequency_hz) {
    if (argument.empty())
        return query(numbered(name, frequency_hz, 11));
    if (argument.size() != 11 || !allDigits(argument))
        return refused;
    frequency_hz = std::stol(std::string(argument));
    return taken();
}

// The status readout: frequency, step, RIT/XIT offset and switches, memory
// channel, receiving (never transmitting), mode, receive VFO, scan, split,
// tone, tone number, shift: 38 characters in all.
CatAnswer status(std::string_view argument, const RigState& rig) {
    if (!argument.empty())
        return refused;
    char text[64];
    std::snprintf(text, sizeof text, "IF%011ld00000+0000000000%d%d000000;", rig.frequency_hz,
                  rig.mode, rig.receiveVfo);
    return query(text);
}

CatAnswer filterWidth(std::string_view argument, RigState& rig) {
    if (argument.empty())
        return query(numbered("FW", rig.filter_10hz, 4));
    if (argument.size() != 4 || !allDigits(argument))
        return refused;
    rig.filter_10hz = std::stoi(std::string(argument));
    return taken();
}

CatAnswer sMeter(std::string_view argument, const RigState& rig, const SMeterSource& source) {
    if (!argument.empty() && argument != "0")
        return refused;
    return query(numbered("SM", source(rig.frequency_hz), 4));
}

bool isTransmit(std::string_view name, std::string_view argument) {
    return name == "TX" || name == "KY" || (name == "VX" && argument == "1");
}

}  // namespace

CatAnswer answerCommand(std::string_view command, RigState& rig, const SMeterSource& source) {
    if (command.size() < 3 || command.back() != ';' || command.find(';') != command.size() - 1)
        return refused;
    const std::string_view name = command.substr(0, 2);
    const std::string_view argument = command.substr(2, command.size() - 3);
    if (isTransmit(name, argument))
        return {CommandKind::Transmit, std::string("?;")};
    if (name == "ID")
        return argument.empty() ? query(rig.identity) : refused;
    if (name == "FA")
        return frequency(name, argument, rig.frequency_hz);
    if (name == "FB")
        return frequency(name, argument, rig.frequencyB_hz);
    if (name == "IF")
        return status(argument, rig);
    if (name == "FW")
        return filterWidth(argument, rig);
    if (name == "SM")
        return sMeter(argument, rig, source);
    if (name == "PS")
        return digitSetting(name, argument, rig.powerOn, 0, 1);
    if (name == "AI")
        return digitSetting(name, argument, rig.autoInformation, 0, 2);
    if (name == "FR")
        return digitSetting(name, argument, rig.receiveVfo, 0, 2);
    if (name == "MD")
        return digitSetting(name, argument, rig.mode, 1, 9);
    if (name == "AN")
        return digitSetting(name, argument, rig.antenna, 1, 2);
    return refused;
}

}  // namespace beacons::rigsim
