#pragma once
// Result files for the tests, built with the scanner's own entry code so the
// reader is checked against what the writer really writes.

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/scan_reading.h"

namespace beacons::viewtest {

// A rendered text's rows, without their line ends.
inline std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    return rows;
}

inline constexpr const char* bandFrequencies[] = {"14100000", "18110000", "21150000", "24930000",
                                                  "28200000"};

inline std::string fixtureCallsign(int beacon) {
    char text[16];
    std::snprintf(text, sizeof text, "K%02dAB ", beacon + 1);
    return text;
}
inline std::string fixtureLocation(int beacon) {
    char text[32];
    std::snprintf(text, sizeof text, "Place %-8d", beacon + 1);
    return text;
}

// A signal figure that differs from cell to cell and covers the scale.
inline int fixtureSignal(int band, int beacon) {
    return (band * 7 + beacon * 3) % 32;
}
inline std::string fixtureNoise(int band, int beacon) {
    return twoDigits((band + beacon) % 10);
}

inline std::string fixtureTime(int band, int beacon) {
    const int t = 12 * 3600 + 190 * band + 10 * beacon + 4;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return text;
}

inline std::string fixtureEntry(int band, int beacon) {
    const std::string tune = "FA000" + std::string(bandFrequencies[band]) + ";";
    return entryFirstPart(fixtureCallsign(beacon), fixtureLocation(beacon), frequencyField(tune),
                          fixtureTime(band, beacon), fixtureSignal(band, beacon)) +
           fixtureNoise(band, beacon);
}

// The 90 lines as the scanner writes them.
inline std::array<std::string, 90> fixtureLines() {
    std::array<std::string, 90> lines;
    for (int n = 0; n < 90; ++n) {
        lines[static_cast<std::size_t>(n)] = "\"" + fixtureEntry(n / 18, n % 18) + "\"\r\n";
    }
    return lines;
}

inline std::string joined(const std::array<std::string, 90>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

inline std::string fixtureFile() {
    return joined(fixtureLines());
}

}  // namespace beacons::viewtest
