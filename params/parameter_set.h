#pragma once
// Everything the scanner needs to know about the beacons, the bands and the
// station, as the texts that C:\BEACON.PAR carries.

#include <array>
#include <cstddef>
#include <string>

namespace beacons {

inline constexpr std::size_t beaconCount = 18;
inline constexpr std::size_t bandCount = 5;
inline constexpr std::size_t settingCount = 10;
inline constexpr std::size_t callsignWidth = 6;
inline constexpr std::size_t locationWidth = 14;

// Settings by their 1-based slot number.
enum class Setting : std::size_t {
    SerialPort = 1,    // "1" COM1, "2" COM2, "3" simulation
    Antenna = 2,       // "1", "2"
    FilterWidth = 3,   // "050", "100", "200", "600" hertz
    OutputChoice = 4,  // sum of screen only 1, hardcopy 2, ASCII-file 4
    ClockSync = 5,     // "1" DCF77, "2" own method, "3" by hand
};

struct ParameterSet {
    // Index 0 holds beacon 1 (band 1, setting 1): the arrays are 0-based,
    // the numbers users and files speak of are 1-based.
    std::array<std::string, beaconCount> callsign{};
    std::array<std::string, beaconCount> location{};
    std::array<std::string, bandCount> frequency{};
    std::array<std::string, settingCount> settings{};

    std::string& setting(Setting s) { return settings[static_cast<std::size_t>(s) - 1]; }
    const std::string& setting(Setting s) const {
        return settings[static_cast<std::size_t>(s) - 1];
    }

    bool operator==(const ParameterSet&) const = default;
};

}  // namespace beacons
