#pragma once
// The sources behind BEACONS_AUDIO on this host: ALSA capture (libasound),
// a command started with posix_spawn, a WAV file or FIFO.

#include <memory>
#include <string>

#include "platform/audio/audio_setting.h"
#include "platform/audio/audio_source.h"
#include "platform/clock/clock.h"

namespace beacons {

struct AudioLimits {
    // A source that gives nothing for this long has ended.
    double silence_s = 5.0;
};

// The line for an ALSA device that failed at a step ("cannot be opened"):
// a device another program holds (EBUSY) says so plainly; any other error
// goes with ALSA's own words for it.
std::string audioDeviceProblem(const std::string& device, const std::string& step, int error);

// No source (a null pointer) when BEACONS_AUDIO is unset; a failure, one
// line, when it names a source that cannot be opened. Block times are on
// clock's monotonic scale; the clock must outlive the source.
Result<std::unique_ptr<AudioSource>> openAudioSource(const Environment& env, Clock& clock,
                                                     AudioLimits limits = {});

}  // namespace beacons
