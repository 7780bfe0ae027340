#pragma once
// A command processor that hands the terminal over around every command: the
// child (TIME, C:\DCF.EXE) gets the terminal in its normal modes, and the
// program takes it back once the child has ended.

#include <functional>
#include <string_view>
#include <utility>

#include "platform/command/command_processor.h"

namespace beacons {

class ChildTerminalCommands : public CommandProcessor {
  public:
    ChildTerminalCommands(CommandProcessor& inner, std::function<void()> release,
                          std::function<void()> retake)
        : inner_(inner), release_(std::move(release)), retake_(std::move(retake)) {}

    Status run(std::string_view commandLine) override {
        release_();
        Status status = inner_.run(commandLine);
        retake_();
        return status;
    }

  private:
    CommandProcessor& inner_;
    std::function<void()> release_;
    std::function<void()> retake_;
};

}  // namespace beacons
