#pragma once
// Raw little-endian signed 16-bit PCM from a byte stream (a pipe, the data
// of a WAV file), arriving in pieces of any size. Several channels are mixed
// down to one. Pure: bytes in, samples out.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/common/status.h"

namespace beacons::audio {

// The rates a source may state: the detector needs the passband up to
// 2.7 kHz, so at least 6 kHz, and nothing beyond what a sound card gives.
inline constexpr int lowestSampleRate_hz = 6000;
inline constexpr int highestSampleRate_hz = 192000;

// Success, or the line saying why this rate cannot be used.
Status checkSampleRate(int sampleRate_hz);

class PcmStream {
  public:
    explicit PcmStream(int channels = 1) : channels_(channels < 1 ? 1 : channels) {}

    // Appends the whole samples that these bytes complete to samples; a
    // part-sample is kept for the next call.
    void feed(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& samples);

    // At the end of the stream: a failure when it ended inside a sample.
    Status finish() const;

    // Samples (mono) delivered so far.
    std::uint64_t sampleCount() const { return delivered_; }

  private:
    int channels_ = 1;
    std::vector<std::uint8_t> pending_;
    std::uint64_t delivered_ = 0;
};

}  // namespace beacons::audio
