#pragma once
// What the reliability tests share: a fresh work folder with drives A: and C:,
// the parameter file written byte by byte, and the shared file helpers.

#include <array>
#include <filesystem>
#include <string>

#include "results/result_line.h"
#include "tests/support/temp_files.h"

namespace beacons::reliability {

namespace fs = std::filesystem;

using testing::readBytes;
using testing::splitLines;
using testing::writeBytes;

// A work folder with A/ and C/, removed at the end.
class WorkDir : public testing::DriveFolders {
  public:
    explicit WorkDir(const std::string& name) : DriveFolders("beacons-rel-" + name) {}
};

constexpr std::array<const char*, 5> frequencies = {"14100000", "18110000", "21150000", "24930000",
                                                    "28200000"};

struct ParFile {
    std::array<std::string, 18> callsign{};
    std::array<std::string, 18> location{};
    std::string serialPort = "1";  // "3": simulation
    std::string outputChoice = "7";
};

inline ParFile plainBeacons() {
    ParFile par;
    for (std::size_t k = 0; k < par.callsign.size(); ++k) {
        par.callsign[k] = ("DL" + std::to_string(k + 1) + "AB    ").substr(0, 6);
        par.location[k] = "Town " + std::to_string(k + 1);
        par.location[k].resize(14, ' ');
    }
    return par;
}

// C:\BEACON.PAR: antenna 1, 200 Hz, no clock step.
inline std::string parameterBytes(const ParFile& par) {
    std::string text;
    for (std::size_t k = 0; k < par.callsign.size(); ++k) {
        text += "\"" + par.callsign[k] + "\",\"" + par.location[k] + "\"\r\n";
    }
    for (const char* f : frequencies) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const std::string& s :
         {par.serialPort, std::string("1"), std::string("200"), par.outputChoice, std::string("0"),
          std::string("0"), std::string("0"), std::string("0"), std::string("0"),
          std::string("0")}) {
        text += "\"" + s + "\"\r\n";
    }
    return text;
}

}  // namespace beacons::reliability
