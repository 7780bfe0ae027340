/*
 * Checks a stated sample rate against the accepted limits and turns byte pieces of any size into
 * mono 16-bit samples, carrying an incomplete frame from one feed to the next until finish reports
 * any remainder.
 */
#include "audio/source/pcm_stream.h"

#include <string>

namespace beacons::audio {

Status checkSampleRate(int sampleRate_hz) {
    if (sampleRate_hz < lowestSampleRate_hz || sampleRate_hz > highestSampleRate_hz) {
        return Status::failure("audio sample rate " + std::to_string(sampleRate_hz) +
                               " Hz is not usable (needs " + std::to_string(lowestSampleRate_hz) +
                               " to " + std::to_string(highestSampleRate_hz) + " Hz)");
    }
    return Status::success();
}

void PcmStream::feed(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& samples) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    // A frame is one sample of every channel. In stereo, 7 bytes give one 4-byte frame and leave 3
    // pending.
    const std::size_t frames = pending_.size() / frameBytes;
    for (std::size_t f = 0; f < frames; ++f) {
        long sum = 0;
        for (int c = 0; c < channels_; ++c) {
            const std::size_t at = f * frameBytes + 2 * static_cast<std::size_t>(c);
            // Low byte first; the cast through 16 bits restores the sign, so 0x00 0x80 becomes
            // -32768.
            sum += static_cast<std::int16_t>(
                static_cast<std::uint16_t>(pending_[at] | pending_[at + 1] << 8));
        }
        // The mean always fits 16 bits; division truncates towards zero.
        samples.push_back(static_cast<std::int16_t>(sum / channels_));
    }
    pending_.erase(pending_.begin(),
                   pending_.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));
    delivered_ += frames;
}

Status PcmStream::finish() const {
    // In stereo, a lone left sample also counts as stray.
    if (!pending_.empty()) {
        return Status::failure("audio stream ended inside a sample (" +
                               std::to_string(pending_.size()) + " stray bytes at the end)");
    }
    return Status::success();
}

}  // namespace beacons::audio
