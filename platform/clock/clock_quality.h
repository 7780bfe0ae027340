#pragma once
// How far the system clock can be trusted, as the kernel's time discipline
// reports it (ntp_adjtime): whether it is synchronised, and its estimated and
// maximum error. The schedule is only as right as this clock.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/common/status.h"

namespace beacons {

struct ClockQuality {
    bool synchronised = false;
    std::int64_t estimatedError_us = 0;
    std::int64_t maximumError_us = 0;
};

class ClockQualitySource {
  public:
    virtual ~ClockQualitySource() = default;
    virtual Result<ClockQuality> read() = 0;
};

// The kernel's answer. ntp_adjtime with no mode bits set only reads.
class HostClockQuality final : public ClockQualitySource {
  public:
    Result<ClockQuality> read() override;
};

// A fixed answer, for tests.
class FakeClockQuality final : public ClockQualitySource {
  public:
    explicit FakeClockQuality(Result<ClockQuality> answer) : answer_(std::move(answer)) {}
    Result<ClockQuality> read() override { return answer_; }
    void set(Result<ClockQuality> answer) { answer_ = std::move(answer); }

  private:
    Result<ClockQuality> answer_;
};

inline constexpr std::int64_t clockErrorLimit_us = 100'000;

// A warning when the clock is not synchronised or may be off by more than
// 100 ms; nothing for a good clock.
std::optional<std::string> clockWarning(const ClockQuality& quality);

// An error as a short text: "16 s", "250 ms", "800 us".
std::string errorText(std::int64_t error_us);

}  // namespace beacons
