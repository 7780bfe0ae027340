#pragma once
// Short-time power spectra through FFTW: Hann-windowed frames, zero-padded
// to twice their length so a tone is never more than a quarter of a native
// bin from a bin centre. A bin's value is scaled so that white noise reads
// its power per native bin spacing, and a tone on the bin reads its power
// divided by the window's noise bandwidth in bins (1.5 for Hann).

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace beacons::audio {

class PowerSpectrum {
  public:
    // frameLength samples, transformed at 2 * frameLength points.
    explicit PowerSpectrum(std::size_t frameLength);
    ~PowerSpectrum();
    PowerSpectrum(const PowerSpectrum&) = delete;
    PowerSpectrum& operator=(const PowerSpectrum&) = delete;

    std::size_t frameLength() const { return frameLength_; }
    // Bins 0 .. frameLength (the padded transform's non-negative half).
    std::size_t binCount() const { return frameLength_ + 1; }

    // Power of each bin of one frame; frame.size() must be frameLength().
    void compute(std::span<const float> frame, std::span<float> power);

  private:
    struct Plan;
    std::size_t frameLength_ = 0;
    std::vector<double> window_;
    double scale_ = 0.0;
    std::unique_ptr<Plan> plan_;
};

// The spectrum of one long stretch of a tone that drifts at a known rate:
// the stretch is multiplied by the opposite chirp about its middle, so the
// drifting tone lands in one bin at its frequency at the middle. A Tukey
// window (flat but for short cosine tapers) keeps nearly all of a steady
// tone's energy in that bin while a keying edge just outside the stretch
// cannot splash over the bins around it. Transformed at 2 * length points;
// scaled like PowerSpectrum, the noise bandwidth of a bin is noiseBins().
class ChirpSpectrum {
  public:
    explicit ChirpSpectrum(std::size_t length);
    ~ChirpSpectrum();
    ChirpSpectrum(const ChirpSpectrum&) = delete;
    ChirpSpectrum& operator=(const ChirpSpectrum&) = delete;

    std::size_t length() const { return length_; }
    // Bins 0 .. length: the non-negative frequencies.
    std::size_t binCount() const { return length_ + 1; }
    double noiseBins() const { return noiseBins_; }

    // drift_per_sample2: the tone's drift in cycles per sample per sample.
    void compute(std::span<const float> stretch, double drift_per_sample2, std::span<float> power);

  private:
    struct Plan;
    std::size_t length_ = 0;
    std::vector<double> window_;
    double scale_ = 0.0;
    double noiseBins_ = 1.0;
    std::unique_ptr<Plan> plan_;
};

// The frames of a whole block: frame i starts at sample i * hop.
struct Spectrogram {
    std::size_t frameLength = 0;
    std::size_t hop = 0;
    std::size_t binCount = 0;
    std::size_t frameCount = 0;
    std::vector<float> power;  // frameCount rows of binCount values

    float at(std::size_t frame, std::size_t bin) const { return power[frame * binCount + bin]; }
};

Spectrogram computeSpectrogram(PowerSpectrum& spectrum, std::span<const float> samples,
                               std::size_t hop);

}  // namespace beacons::audio
