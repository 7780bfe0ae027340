#pragma once
// The CAT texts the scanner sends, read back into what they ask of the
// transceiver. Only the commands the scanner uses have a meaning here;
// anything else (a transmit or keying command included) is Unknown.

#include <string_view>

namespace beacons {

enum class CatOperation {
    PowerOn,             // "PS1;"
    AutoInformationOff,  // "AI0;": the link never sends unasked, nothing to do
    Identify,            // "ID;"
    ReceiveVfoA,         // "FR0;"
    ModeCw,              // "MD3;"
    Antenna,             // "AN1;", "AN2;": value is the antenna number
    FilterWidth,         // "FW0005;": value in hertz (the command carries tens)
    Tune,                // "FA00014100000;": value in hertz
    SMeter,              // "SM;" or "SM0;"
    Unknown,
};

struct CatRequest {
    CatOperation operation = CatOperation::Unknown;
    long value = 0;
};

// text: one command up to and with its ";", without the line end.
CatRequest parseCatCommand(std::string_view text);

}  // namespace beacons
