#pragma once
// The receiver audio that the emulated transceiver puts out, sample by
// sample as the clock runs: in each 10 s slot the beacon that the S-meter
// model has on the air on the tuned band, at the model's strength, with band
// noise, a tone offset and the options' fading, clock error and interference;
// noise only when the rig is off or tuned off the beacon bands. Pure: the
// caller says what time it is and how the rig is tuned.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rigsim/propagation.h"

namespace beacons::rigsim {

// The network's callsigns as they are keyed, beacon 1 first.
extern const char* const networkCallsigns[18];

struct AudioOptions {
    int sampleRate_hz = 8000;
    bool fading = false;
    // The beacons key this much after the slot's ideal start: what the
    // station clock's error, ahead by this much, would look like.
    int clockError_ms = 0;
    bool interference = false;
    PathModel paths;
    unsigned long seed = 1;
};

struct AudioTuning {
    long frequency_hz = 0;
    bool powerOn = true;
};

// What one stretch of a slot held, for the audio log: a slot, or the part of
// it after the tuning changed.
struct AudioSlotRecord {
    double slotStart_s = 0.0;       // local time of day of the slot's ideal start
    double from_s = 0.0;            // where in the slot the stretch begins
    std::uint64_t firstSample = 0;  // the stream's sample count when it begins
    std::optional<int> band;
    std::optional<int> beacon;  // 1 to 18, when one is in the stretch
    double strength_steps = 0.0;
    double snr2500_db = 0.0;
    // Each power step's S/N in 2.5 kHz as sent (fading included), and how
    // many of them, from 100 W down, stand truly above the noise.
    std::array<double, 4> stepSnr2500_db{};
    int stepsAboveNoise = 0;
    double tone_hz = 0.0;
    int clockError_ms = 0;
    bool fading = false;
    bool poweredOff = false;
    bool pathClosed = false;
    std::optional<int> interferer;  // a wrong callsign heard in the slot
    double interfererSnr2500_db = 0.0;
};

// A power step counts as above the noise from this S/N in 2.5 kHz: a
// one-second dash there still stands 8 dB above the noise in 1 Hz.
inline constexpr double stepAudible_db = -26.0;

class AudioStream {
  public:
    // startTimeOfDay_s: the local time of day of the stream's first sample.
    AudioStream(const AudioOptions& options, double startTimeOfDay_s);

    // The samples taken up to elapsed_s after the first one (none when they
    // are out already), heard with this tuning. records gets one line per
    // new stretch begun.
    std::vector<std::int16_t> samplesUntil(double elapsed_s, const AudioTuning& tuning,
                                           std::vector<AudioSlotRecord>& records);

    std::uint64_t samplesDone() const { return done_; }

  private:
    struct Stretch {
        long slot = -1;  // whole slots since the day began
        std::optional<int> band;
        bool powerOn = true;
        long frequency_hz = 0;
        std::uint64_t first = 0;  // stream sample index of samples[0]
        std::vector<float> samples;
    };

    double timeOfDay(std::uint64_t sample) const;
    void begin(long slot, std::uint64_t first, std::uint64_t end, const AudioTuning& tuning,
               std::vector<AudioSlotRecord>& records);

    AudioOptions options_;
    double start_s_ = 0.0;
    std::uint64_t done_ = 0;
    Stretch current_;
};

// The audio log line of a record: tab-separated, see rigsim --help.
std::string audioLogLine(std::string_view stamp, const AudioSlotRecord& record);

}  // namespace beacons::rigsim
