#pragma once
// What the editor and installer flow tests share: drives A: and C: in a
// fresh temporary directory, and a command processor that records each line
// (a test may give it an effect, such as making the copy).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/parameter_file.h"
#include "platform/command/command_processor.h"
#include "platform/drives/drives.h"
#include "tests/support/temp_files.h"

namespace beacons::testing {

// Drives A: and C: of a flow test, in their own fresh folder.
class TempDrives : public DriveFolders {
  public:
    TempDrives() : DriveFolders("beacons-flow") {}

    Drives drives() const { return Drives({{'A', a()}, {'C', c()}}); }
};

class RecordingCommands : public CommandProcessor {
  public:
    std::vector<std::string> lines;
    std::function<void(std::string_view)> effect;
    Status result = Status::success();

    Status run(std::string_view commandLine) override {
        lines.emplace_back(commandLine);
        if (effect) {
            effect(commandLine);
        }
        return result;
    }
};

// The file's bytes written out here, apart from the program's own writer:
// every value in quotes, CR LF after each line.
inline std::string parameterFileBytes(const ParameterSet& p) {
    std::string out;
    auto quoted = [](const std::string& v) { return "\"" + v + "\""; };
    for (std::size_t i = 0; i < beaconCount; ++i) {
        out += quoted(p.callsign[i]) + "," + quoted(p.location[i]) + "\r\n";
    }
    for (const std::string& f : p.frequency) {
        out += quoted(f) + "\r\n";
    }
    for (const std::string& s : p.settings) {
        out += quoted(s) + "\r\n";
    }
    return out;
}

// A parameter set with every value told apart, in the editor's widths.
inline ParameterSet sampleParameters() {
    ParameterSet p;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        p.callsign[i] = "CALL" + std::to_string(10 + i);
        p.location[i] = "Place " + std::to_string(10 + i);
        p.location[i].resize(locationWidth, ' ');
    }
    for (std::size_t b = 0; b < bandCount; ++b) {
        p.frequency[b] = std::to_string(14100000 + 1000 * b);
    }
    p.settings = {"1", "1", "200", "5", "3", "sp6", " 7 ", "", "x,y", "0"};
    return p;
}

// The sample set after the edits the walk-through tests type: the first
// beacon and frequency, COM2, 600 Hz and output choice 7.
inline ParameterSet editedSampleParameters() {
    ParameterSet p = sampleParameters();
    p.callsign[0] = "DL0AB ";
    p.location[0] = "Bonn, DE      ";
    p.frequency[0] = "14100500";
    p.setting(Setting::SerialPort) = "2";
    p.setting(Setting::FilterWidth) = "600";
    p.setting(Setting::OutputChoice) = "7";
    return p;
}

}  // namespace beacons::testing
