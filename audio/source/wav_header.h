#pragma once
// The header of a WAV file (RIFF WAVE): enough of it to know where the
// samples start and how to read them. Only 16-bit integer PCM is taken, the
// form every sound tool writes; anything else is refused with a clear line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/common/status.h"

namespace beacons::audio {

struct WavFormat {
    int sampleRate_hz = 0;
    int channels = 0;
    // Where the sample data begin, and how many bytes of them the file
    // announces (a stream that is still being written may announce 0 or
    // 0xFFFFFFFF; the reader then takes what comes).
    std::size_t dataOffset = 0;
    std::uint32_t dataLength = 0;
};

// Parses the header from the first bytes of the file. Returns no value, and
// no failure, while the bytes given end before the data chunk begins:
// the caller reads more and asks again.
Result<std::optional<WavFormat>> parseWavHeader(std::span<const std::uint8_t> bytes);

}  // namespace beacons::audio
