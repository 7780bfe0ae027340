#include "audio/capture/slot_audio_text.h"

#include <cmath>
#include <cstdio>

namespace beacons::audio {

std::string slotAudioText(const std::optional<SlotMeasurement>& measurement,
                          std::span<const std::string> callsigns) {
    if (!measurement)
        return " no audio";
    const SlotMeasurement& m = *measurement;
    if (!m.heard) {
        if (m.wrongStation && m.identifiedBeacon && *m.identifiedBeacon >= 0 &&
            static_cast<std::size_t>(*m.identifiedBeacon) < callsigns.size()) {
            std::string call = callsigns[static_cast<std::size_t>(*m.identifiedBeacon)];
            call.erase(call.find_last_not_of(' ') + 1);
            return " not heard: " + call;
        }
        return " not heard";
    }
    char text[64];
    // Whole milliseconds; "-0" would say nothing more than "+0".
    const long offset_ms = std::lround(m.offset_ms);
    double snr = m.snr2500_db.value_or(0.0);
    if (std::fabs(snr) < 0.05)
        snr = 0.0;
    std::snprintf(text, sizeof text, " heard %.2f %+.1fdB %d/4 %+ldms",
                  std::floor(m.confidence * 100.0) / 100.0, snr, m.stepsAboveNoise, offset_ms);
    return text;
}

}  // namespace beacons::audio
