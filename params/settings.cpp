/*
 * Turns the stored setting texts into the values the programs act on. The choices of port, outputs
 * and clock go through one exact lookup in settingTexts, where 0 stands for no match, while the
 * antenna and filter texts are only cut and trimmed, never compared with the table. No step
 * reports an error: a text outside the table comes out as no simulation, no outputs or
 * ClockMethod::None.
 */
#include "params/settings.h"

#include "common/text_rules.h"

namespace beacons {

int exactSettingValue(Setting setting, std::string_view text) {
    for (const SettingText& row : settingTexts) {
        if (row.setting == setting && row.text == text) {
            return row.value;
        }
    }
    return 0;
}

PortChoice decodePort(std::string_view serialPort) {
    return {exactSettingValue(Setting::SerialPort, serialPort) == simulationPort,
            "COM" + std::string(trimBlanks(serialPort))};
}

std::string antennaNumber(std::string_view antenna) {
    return std::string(trimBlanks(antenna));
}

std::string filterTens(std::string_view filterWidth) {
    // "050" gives "05" and "600" gives "60". The count is clamped, so a shorter or empty text is
    // simply taken whole.
    return std::string(trimBlanks(filterWidth.substr(0, 2)));
}

OutputDestinations decodeOutputs(std::string_view outputChoice) {
    // "5" is 4 + 1: file yes, printer no. "1" sets neither flag, and neither does an unknown text,
    // whose value is 0.
    const int boxes = exactSettingValue(Setting::OutputChoice, outputChoice);
    return {(boxes & hardcopyBox) != 0, (boxes & asciiFileBox) != 0};
}

ClockMethod decodeClockMethod(std::string_view clockSync) {
    switch (exactSettingValue(Setting::ClockSync, clockSync)) {
        case 1:
            return ClockMethod::Dcf77;
        case 2:
            return ClockMethod::OwnMethod;
        case 3:
            return ClockMethod::ByHand;
        default:
            return ClockMethod::None;
    }
}

namespace {

// The table's filterWidth rows, in their order.
constexpr std::array<std::string_view, filterWidthCount> filterRows = [] {
    std::array<std::string_view, filterWidthCount> rows{};
    std::size_t n = 0;
    for (const SettingText& row : settingTexts) {
        // The bound on n keeps the write inside the array if the table has more filter rows than
        // filterWidthCount.
        if (row.setting == Setting::FilterWidth && n < rows.size()) {
            rows[n++] = row.text;
        }
    }
    return rows;
}();

}  // namespace

std::string_view filterWidthText(std::size_t item) {
    // The lower bound comes first because item is unsigned: 0 - 1 would wrap round.
    return item >= 1 && item <= filterRows.size() ? filterRows[item - 1] : std::string_view{};
}

int filterWidthItem(std::string_view filterWidth) {
    for (std::size_t i = 0; i < filterRows.size(); ++i) {
        if (filterRows[i] == filterWidth) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

DecodedSettings decodeSettings(const ParameterSet& params) {
    DecodedSettings decoded;
    decoded.port = decodePort(params.setting(Setting::SerialPort));
    decoded.antenna = antennaNumber(params.setting(Setting::Antenna));
    decoded.filterTens = filterTens(params.setting(Setting::FilterWidth));
    decoded.outputs = decodeOutputs(params.setting(Setting::OutputChoice));
    decoded.clock = decodeClockMethod(params.setting(Setting::ClockSync));
    return decoded;
}

bool isSimulation(const ParameterSet& params) {
    return decodePort(params.setting(Setting::SerialPort)).simulation;
}

}  // namespace beacons
