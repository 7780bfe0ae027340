#include "audio/capture/slot_audio_text.h"
#include <algorithm>

#include <cmath>
#include <cstdio>

namespace beacons::audio {

std::string slotAudioText(const std::optional<SlotMeasurement>& measurement,
                          std::span<const std::string> callsigns) {
    if (!measurement) {
        return " no audio";
    }
    const SlotMeasurement& m = *measurement;
    if (!m.heard) {
        if (m.wrongStation && m.identifiedBeacon && *m.identifiedBeacon >= 0 &&
            static_cast<std::size_t>(*m.identifiedBeacon) < callsigns.size()) {
            std::string call = callsigns[static_cast<std::size_t>(*m.identifiedBeacon)];
            call.erase(call.find_last_not_of(' ') + 1);
            return " not heard:" + call;
        }
        return " not heard";
    }
    // At most 17 characters, so that entry and text fit an 80-column line:
    // S/N in whole dB in 2.5 kHz, and the power steps above the noise. The
    // confidence and the keying's offset are in the history.
    char text[32];
    long snr_db = std::lround(m.snr2500_db.value_or(0.0));
    snr_db = std::clamp(snr_db, -99L, 99L);
    std::snprintf(text, sizeof text, " heard %+lddB %d/4", snr_db, m.stepsAboveNoise);
    return text;
}

}  // namespace beacons::audio
