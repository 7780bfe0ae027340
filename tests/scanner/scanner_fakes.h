/*
 * Lets tests run the scanner without a real printer or shell, by keeping what was sent to each and
 * failing on demand. A test sets the failure texts or the failing print number before the run; an
 * empty text means success. Calls are counted or recorded before the failure is decided, so a
 * failed one still shows.
 */
#pragma once
// Recording stand-ins for the printer and the command processor.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command/command_processor.h"
#include "platform/printer/printer.h"

namespace beacons::testing {

class FakePrinter : public Printer {
  public:
    Status print(std::string_view bytes) override {
        ++printCount;
        if (beforePrint) {
            beforePrint(printCount);
        }
        // The failed print is counted but its bytes are not kept, so printed holds just what got
        // through.
        if (printCount == failAtPrint) {
            return Status::failure("out of paper");
        }
        printed += bytes;
        return Status::success();
    }
    Status finish() override {
        ++finishCount;
        return finishFailure.empty() ? Status::success() : Status::failure(finishFailure);
    }
    Status check() override {
        ++checkCount;
        return checkFailure.empty() ? Status::success() : Status::failure(checkFailure);
    }

    std::string printed;
    int printCount = 0;
    int finishCount = 0;
    int failAtPrint = 0;  // 1-based; 0 never fails
    std::string finishFailure;
    int checkCount = 0;
    std::string checkFailure;  // check() fails with it
    std::function<void(int printNumber)> beforePrint;
};

class FakeCommandProcessor : public CommandProcessor {
  public:
    Status run(std::string_view commandLine) override {
        lines.emplace_back(commandLine);
        return failure.empty() ? Status::success() : Status::failure(failure);
    }

    std::vector<std::string> lines;
    std::string failure;
};

}  // namespace beacons::testing
