/*
 * Answers one CAT command at a time against the RigState that the caller owns and passes in.
 * answerCommand checks the command's shape, cuts it into a two-letter name and an argument, turns
 * transmit commands away, then looks the name up in a table whose functions do the work. For a
 * setting, an empty argument asks and one of the exact width sets; a refused command leaves the
 * state as it was. Nothing is kept here between calls, so earlier commands matter only through
 * that state.
 */
#include "tools/rigsim/cat_commands.h"

#include <array>
#include <cstdio>

#include "common/text_rules.h"

namespace beacons::rigsim {

namespace {

const CatAnswer refused{CommandKind::Unknown, std::string("?;")};

// The width is a minimum filled up with zeros, so numbered("FW", 50, 4) gives "FW0050;" while a
// longer value would be written in full, not cut.
std::string numbered(std::string_view name, long value, int width) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", width, value);
    return std::string(name) + digits + ";";
}

CatAnswer query(std::string reply) {
    return {CommandKind::Query, std::move(reply)};
}
// The missing reply is what keeps the server from sending anything back.
CatAnswer taken() {
    return {CommandKind::Set, std::nullopt};
}

// A one-digit setting within [low, high]: "XX;" asks, "XXn;" sets.
CatAnswer digitSetting(std::string_view name, std::string_view argument, int& value, int low,
                       int high) {
    if (argument.empty()) {
        return query(numbered(name, value, 1));
    }
    // The size test comes first, so argument[0] exists when it is read. With low 1 and high 9,
    // "MD0;" and "MD12;" are both refused and value keeps its old setting.
    if (argument.size() != 1 || !allDigits(argument) || argument[0] - '0' < low ||
        argument[0] - '0' > high) {
        return refused;
    }
    value = argument[0] - '0';
    return taken();
}

CatAnswer frequency(std::string_view name, std::string_view argument, long& frequency_hz) {
    if (argument.empty()) {
        return query(numbered(name, frequency_hz, 11));
    }
    // Exactly eleven digits are taken, so "FA00014100000;" stores 14100000 and the shorter
    // "FA14100000;" is refused. Signs and blanks, which std::stol would accept, are stopped here.
    if (argument.size() != 11 || !allDigits(argument)) {
        return refused;
    }
    frequency_hz = std::stol(std::string(argument));
    return taken();
}

// The status readout: frequency, step, RIT/XIT offset and switches, memory
// channel, receiving (never transmitting), mode, receive VFO, scan, split,
// tone, tone number, shift: 38 characters in all.
CatAnswer status(std::string_view argument, const RigState& rig) {
    if (!argument.empty()) {
        return refused;
    }
    char text[64];
    // 2 + 11 + 16 + 2 + 7 makes the 38 characters. That holds because digitSetting keeps mode and
    // receiveVfo to one digit each and frequency lets in no more than eleven.
    std::snprintf(text, sizeof text, "IF%011ld00000+0000000000%d%d000000;", rig.frequency_hz,
                  rig.mode, rig.receiveVfo);
    return query(text);
}

CatAnswer filterWidth(std::string_view argument, RigState& rig) {
    if (argument.empty()) {
        return query(numbered("FW", rig.filter_10hz, 4));
    }
    // Any four digits are taken as they stand, with no range check: "FW0050;" stores 50.
    if (argument.size() != 4 || !allDigits(argument)) {
        return refused;
    }
    rig.filter_10hz = std::stoi(std::string(argument));
    return taken();
}

// "SM;" and "SM0;" give the same answer. The source is called only after the argument has passed,
// so a refused command draws no random noise.
CatAnswer sMeter(std::string_view argument, const RigState& rig, const SMeterSource& source) {
    if (!argument.empty() && argument != "0") {
        return refused;
    }
    return query(numbered("SM", source(rig.frequency_hz), 4));
}

// TX and KY count with any argument, VX only with exactly "1". "VX0;" therefore goes on to the
// table, finds no row and ends as Unknown.
bool isTransmit(std::string_view name, std::string_view argument) {
    return name == "TX" || name == "KY" || (name == "VX" && argument == "1");
}

// One row per command: its two letters and what it does. A new command is
// one row here.
struct CommandRow {
    std::string_view name;
    // A plain function pointer, which only lambdas without captures convert to: whatever a row
    // needs must come in through these parameters.
    CatAnswer (*answer)(std::string_view argument, RigState& rig, const SMeterSource& source);
};

// The count must grow with a new row, or the table does not compile.
const std::array<CommandRow, 11> commandTable{{
    {"ID", [](std::string_view a, RigState& r,
              const SMeterSource&) { return a.empty() ? query(r.identity) : refused; }},
    {"FA", [](std::string_view a, RigState& r,
              const SMeterSource&) { return frequency("FA", a, r.frequency_hz); }},
    {"FB", [](std::string_view a, RigState& r,
              const SMeterSource&) { return frequency("FB", a, r.frequencyB_hz); }},
    {"IF", [](std::string_view a, RigState& r, const SMeterSource&) { return status(a, r); }},
    {"FW", [](std::string_view a, RigState& r, const SMeterSource&) { return filterWidth(a, r); }},
    {"SM", [](std::string_view a, RigState& r, const SMeterSource& s) { return sMeter(a, r, s); }},
    {"PS", [](std::string_view a, RigState& r,
              const SMeterSource&) { return digitSetting("PS", a, r.powerOn, 0, 1); }},
    {"AI", [](std::string_view a, RigState& r,
              const SMeterSource&) { return digitSetting("AI", a, r.autoInformation, 0, 2); }},
    {"FR", [](std::string_view a, RigState& r,
              const SMeterSource&) { return digitSetting("FR", a, r.receiveVfo, 0, 2); }},
    {"MD", [](std::string_view a, RigState& r,
              const SMeterSource&) { return digitSetting("MD", a, r.mode, 1, 9); }},
    {"AN", [](std::string_view a, RigState& r,
              const SMeterSource&) { return digitSetting("AN", a, r.antenna, 1, 2); }},
}};

}  // namespace

CatAnswer answerCommand(std::string_view command, RigState& rig, const SMeterSource& source) {
    // Three characters are the least: two letters and the ";". The find call refuses text with an
    // earlier ";" inside, so one call never carries two commands.
    if (command.size() < 3 || command.back() != ';' || command.find(';') != command.size() - 1) {
        return refused;
    }
    const std::string_view name = command.substr(0, 2);
    const std::string_view argument = command.substr(2, command.size() - 3);
    // Tested before the table so that the kind says Transmit; the reply is the same "?;" as for an
    // unknown command, and only the kind tells the two apart.
    if (isTransmit(name, argument)) {
        return {CommandKind::Transmit, std::string("?;")};
    }
    for (const CommandRow& row : commandTable) {
        if (row.name == name) {
            return row.answer(argument, rig, source);
        }
    }
    return refused;
}

}  // namespace beacons::rigsim
