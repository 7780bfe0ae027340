/*
 * Turns a clock reading into text for people: clockWarning gives at most one warning, lack of
 * synchronisation first, and errorText picks a unit to suit the size.
 */
#include "platform/clock/clock_quality.h"

namespace beacons {

std::string errorText(std::int64_t error_us) {
    if (error_us >= 10'000'000) {
        return std::to_string((error_us + 500'000) / 1'000'000) + " s";
    }
    // Tenths are cut, not rounded: 1,990,000 us gives "1.9 s".
    if (error_us >= 1'000'000) {
        return std::to_string(error_us / 1'000'000) + "." +
               std::to_string(error_us / 100'000 % 10) + " s";
    }
    if (error_us >= 1000) {
        return std::to_string((error_us + 500) / 1000) + " ms";
    }
    return std::to_string(error_us) + " us";
}

std::optional<std::string> clockWarning(const ClockQuality& quality) {
    const std::string advice = ": start chrony or systemd-timesyncd";
    if (!quality.synchronised) {
        return "clock not synchronised (maximum error " + errorText(quality.maximumError_us) + ")" +
               advice;
    }
    // The limit itself still passes: exactly 100,000 us gives no warning.
    if (quality.maximumError_us > clockErrorLimit_us) {
        return "clock may be off by up to " + errorText(quality.maximumError_us) + " (estimated " +
               errorText(quality.estimatedError_us) + ")" + advice;
    }
    return std::nullopt;
}

}  // namespace beacons
