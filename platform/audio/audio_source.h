#pragma once
// The receiver's audio, from wherever BEACONS_AUDIO says: an ALSA capture
// device, a command's raw output, or a WAV file. A source hands out blocks of
// mono samples, each with the time of its first sample on the Clock's
// monotonic scale, so the samples can be laid against the slot clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons {

class Clock;

struct AudioBlock {
    std::vector<std::int16_t> samples;
    // Clock::monotonic_s() at which samples[0] was taken.
    double firstSample_s = 0.0;
};

enum class AudioReadState {
    Block,  // a block (possibly empty: nothing yet, ask again)
    Ended,  // the stream is over; the reason came once, with the first Ended
};

struct AudioRead {
    AudioReadState state = AudioReadState::Block;
    AudioBlock block;
    // With the first Ended only: the one line saying why (empty afterwards).
    std::string problem;
};

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual int sampleRate_hz() const = 0;
    // What the user named, for messages ("plughw:1,0", "|arecord ...").
    virtual const std::string& name() const = 0;
    // Waits a short while (well under a second) for the next block. The
    // stream ending or breaking is reported once: the first Ended carries
    // the line, every read after it is Ended with no line.
    virtual AudioRead read() = 0;
};

// BEACONS_AUDIO unset or empty: no audio.
inline constexpr const char* audioVariable = "BEACONS_AUDIO";
// The rate of a |command's raw samples, in Hz (default 8000).
inline constexpr const char* audioRateVariable = "BEACONS_AUDIO_RATE";
inline constexpr int defaultCommandRate_hz = 8000;

}  // namespace beacons
