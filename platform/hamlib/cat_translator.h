#pragma once
// Each CAT text the scanner sends, made into the Hamlib call with the same
// meaning, and the reply the expected transceiver would give. A failed call
// gives no reply, as a silent transceiver does; an operation the rig does
// not have is skipped and remembered by name, once.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hamlib/rig_control.h"

namespace beacons {

struct Translation {
    std::optional<std::string> reply;
    bool lost = false;  // the connection has gone
};

class CatTranslator {
  public:
    explicit CatTranslator(RigControl& rig) : rig_(rig) {}

    Translation run(std::string_view command);
    // "antenna 2", "filter width", ... in the order they were first skipped.
    const std::vector<std::string>& skipped() const { return skipped_; }

  private:
    CallOutcome powerOn();
    Translation finish(CallOutcome outcome, const std::string& operation,
                       std::optional<std::string> reply = std::nullopt);

    RigControl& rig_;
    int passband_hz_ = 0;  // 0 until the scanner chooses a filter
    std::vector<std::string> skipped_;
};

}  // namespace beacons
