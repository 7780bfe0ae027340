#pragma once
// The CAT command set of the emulated transceiver: what each command does to
// the rig's state and what it answers. A command is its text up to and with
// its single ";", as it came off the line.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace beacons::rigsim {

struct RigState {
    long frequency_hz = 14100000;
    long frequencyB_hz = 14100000;  // the second VFO, asked for while a rig is opened
    int mode = 3;                   // CW
    int antenna = 1;
    int filter_10hz = 50;
    int powerOn = 1;
    int autoInformation = 0;
    int receiveVfo = 0;
    std::string identity = "ID015;";
};

enum class CommandKind {
    Set,       // taken, no answer
    Query,     // answered
    Unknown,   // refused with "?;"
    Transmit,  // refused with "?;": this rig has no transmitter
};

struct CatAnswer {
    CommandKind kind = CommandKind::Unknown;
    std::optional<std::string> reply;  // the bytes to send back, if any
};

// sMeter gives the reading (0 to 30) for the rig's current frequency.
using SMeterSource = std::function<int(long frequency_hz)>;

CatAnswer answerCommand(std::string_view command, RigState& rig, const SMeterSource& sMeter);

}  // namespace beacons::rigsim
