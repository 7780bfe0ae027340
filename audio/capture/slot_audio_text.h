#pragma once
// What the audio measurement adds to a slot's line on the screen, after the
// fixed 63-character entry: " heard 0.93 +4.1dB 3/4 +12ms" (confidence, S/N
// of the 100 W part in 2.5 kHz, power steps above the noise of four, keying
// offset from the slot's ideal start), " not heard", " not heard: VE8AT"
// (another beacon's keying instead), or " no audio" (the slot not captured).

#include <optional>
#include <span>
#include <string>

#include "audio/detector/detector.h"

namespace beacons::audio {

// callsigns: the network as given to the detector, to name a wrong station.
std::string slotAudioText(const std::optional<SlotMeasurement>& measurement,
                          std::span<const std::string> callsigns);

}  // namespace beacons::audio
