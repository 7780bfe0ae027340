/*
 * Finds the raw meter reading whose table entry lies closest to a strength in decibels and formats
 * it as the reply text.
 */
#include "platform/hamlib/s_meter_scale.h"

#include <cstdio>
#include <cstdlib>

namespace beacons {

int sMeterStepsFromDb(int strength_db) {
    int best = 0;
    for (int steps = 1; steps < static_cast<int>(sMeterScale_db.size()); ++steps) {
        const auto at = static_cast<std::size_t>(steps);
        const auto was = static_cast<std::size_t>(best);
        // Strict comparison keeps the lower reading on a tie: 5 dB is 2 away from both 3 and 7, so
        // 16 stays.
        if (std::abs(sMeterScale_db[at] - strength_db) <
            std::abs(sMeterScale_db[was] - strength_db)) {
            best = steps;
        }
    }
    return best;
}

std::string sMeterReply(int strength_db) {
    char text[16];
    std::snprintf(text, sizeof text, "SM%04d;", sMeterStepsFromDb(strength_db));
    return text;
}

}  // namespace beacons
