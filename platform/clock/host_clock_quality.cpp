// The kernel's own view of the system clock, read with ntp_adjtime and no
// mode bits, so nothing is changed.
#include <sys/timex.h>

#include <cerrno>
#include <cstring>

#include "platform/clock/clock_quality.h"

namespace beacons {

Result<ClockQuality> HostClockQuality::read() {
    struct timex tx {};
    const int state = ::ntp_adjtime(&tx);
    if (state == -1) {
        return Status::failure(std::string("cannot read the clock's state: ") +
                               std::strerror(errno));
    }
    ClockQuality quality;
    quality.synchronised = state != TIME_ERROR && (tx.status & STA_UNSYNC) == 0;
    quality.estimatedError_us = tx.esterror;
    quality.maximumError_us = tx.maxerror;
    return quality;
}

}  // namespace beacons
