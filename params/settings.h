#pragma once
// What the setting texts of the parameter set mean to the programs, decoded
// once. The scanner compares the texts as stored: only the exact texts of the
// table below count, so " 3" or "3 " is none of them. The command texts use
// the values with their blanks removed instead.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "params/parameter_set.h"

namespace beacons {

// One exact text of one setting and the number it stands for.
struct SettingText {
    Setting setting;
    std::string_view text;
    int value;
};

// clang-format off
inline constexpr std::array settingTexts = {
    // serialPort: COM1, COM2, simulation
    SettingText{Setting::SerialPort, "1", 1}, SettingText{Setting::SerialPort, "2", 2},
    SettingText{Setting::SerialPort, "3", 3},
    SettingText{Setting::Antenna, "1", 1}, SettingText{Setting::Antenna, "2", 2},
    // filterWidth in hertz, in the order of the editor's items
    SettingText{Setting::FilterWidth, "050", 50}, SettingText{Setting::FilterWidth, "100", 100},
    SettingText{Setting::FilterWidth, "200", 200}, SettingText{Setting::FilterWidth, "600", 600},
    // outputChoice: the sum of screen only 1, hardcopy 2 and ASCII-file 4
    SettingText{Setting::OutputChoice, "1", 1}, SettingText{Setting::OutputChoice, "2", 2},
    SettingText{Setting::OutputChoice, "3", 3}, SettingText{Setting::OutputChoice, "4", 4},
    SettingText{Setting::OutputChoice, "5", 5}, SettingText{Setting::OutputChoice, "6", 6},
    SettingText{Setting::OutputChoice, "7", 7},
    // clockSync: DCF77, own method, by hand
    SettingText{Setting::ClockSync, "1", 1}, SettingText{Setting::ClockSync, "2", 2},
    SettingText{Setting::ClockSync, "3", 3},
};
// clang-format on

inline constexpr int simulationPort = 3;
inline constexpr int hardcopyBox = 2;
inline constexpr int asciiFileBox = 4;

// The number of the setting's exact text, 0 for any other text.
int exactSettingValue(Setting setting, std::string_view text);

struct PortChoice {
    bool simulation = false;  // serialPort exactly "3": no port is opened
    // "COM" and the text without blanks at its ends; built in simulation too,
    // where it is never opened.
    std::string comName;
};

struct OutputDestinations {
    bool printer = false;
    bool file = false;
    bool operator==(const OutputDestinations&) const = default;
};

enum class ClockMethod { None, Dcf77, OwnMethod, ByHand };

PortChoice decodePort(std::string_view serialPort);
// The antenna's number for its command: the text without blanks at its ends.
std::string antennaNumber(std::string_view antenna);
// The filter width in tens of hertz for its command: the first two
// characters of the text (the whole of a shorter one), blanks removed.
std::string filterTens(std::string_view filterWidth);
OutputDestinations decodeOutputs(std::string_view outputChoice);
ClockMethod decodeClockMethod(std::string_view clockSync);

// The four filter widths, as the editor's filter items 1 to 4 list them.
inline constexpr std::size_t filterWidthCount = 4;
std::string_view filterWidthText(std::size_t item);  // item 1 to 4
// The item (1 to 4) of the exact text, 0 for any other.
int filterWidthItem(std::string_view filterWidth);

struct DecodedSettings {
    PortChoice port;
    std::string antenna;     // "1"
    std::string filterTens;  // "05"
    OutputDestinations outputs;
    ClockMethod clock = ClockMethod::None;
};

DecodedSettings decodeSettings(const ParameterSet& params);

// Simulation is chosen by the serial-port text exactly "3", untrimmed.
bool isSimulation(const ParameterSet& params);

}  // namespace beacons
