/*
 * Gives tests three doubles for running programs, reading lines and setting the clock. Each keeps
 * what it was asked in public members and answers from values the test puts there or passes in
 * beforehand, so a test can check the calls and choose the outcome.
 */
#pragma once
// Recording stand-ins for the command processor's devices.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/command/line_input.h"
#include "platform/command/program_runner.h"

namespace beacons::testing {

class RecordingRunner : public ProgramRunner {
  public:
    struct Call {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    RunReport run(const std::filesystem::path& program,
                  const std::vector<std::string>& arguments) override {
        calls.push_back({program, arguments});
        return report;
    }
    std::vector<Call> calls;
    RunReport report;
};

class ScriptedLineInput : public LineInput {
  public:
    explicit ScriptedLineInput(std::deque<std::string> lines = {}) : lines_(std::move(lines)) {}
    std::optional<std::string> readLine() override {
        ++reads;
        // An empty script reads as the end of input, and the attempt is still counted in reads.
        if (lines_.empty()) {
            return std::nullopt;
        }
        std::string line = lines_.front();
        lines_.pop_front();
        return line;
    }
    bool echoesLine() const override { return false; }
    int reads = 0;

  private:
    std::deque<std::string> lines_;
};

class FakeClockSetter : public ClockSetter {
  public:
    Status setTimeOfDay(double secondsSinceMidnight) override {
        settings.push_back(secondsSinceMidnight);
        // A refused setting is recorded too; refusal holds the failure text and applies until the
        // test clears it.
        return refusal ? Status::failure(*refusal) : Status::success();
    }
    std::vector<double> settings;
    std::optional<std::string> refusal;
};

}  // namespace beacons::testing
