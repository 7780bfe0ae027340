/*
 * Turns real audio samples into one-sided power per frequency bin through FFTW, for short
 * Hann-windowed frames and for one long stretch whose tone drifts at a given rate. Each
 * constructor settles the window, the scale, the buffers and the FFTW plan for one fixed length,
 * so that compute only fills the buffers, runs the plan and scales the squared magnitudes. The
 * buffers are shared by successive calls, so calls on one object must not overlap.
 * computeSpectrogram slides a PowerSpectrum over a block and stores the spectra row after row.
 */
#include "audio/detector/spectrogram.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace beacons::audio {

struct PowerSpectrum::Plan {
    double* input = nullptr;
    fftw_complex* output = nullptr;
    fftw_plan plan = nullptr;
};

PowerSpectrum::PowerSpectrum(std::size_t frameLength)
    : frameLength_(frameLength), window_(frameLength), plan_(std::make_unique<Plan>()) {
    double sumSquares = 0.0;
    for (std::size_t n = 0; n < frameLength_; ++n) {
        // The half-sample shift makes the window symmetric about the frame's middle and keeps its
        // end samples just above zero.
        window_[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(n) + 0.5) /
                                          static_cast<double>(frameLength_));
        sumSquares += window_[n] * window_[n];
    }
    // Two-sided to one-sided, per native bin: E[power] of white noise of
    // variance v is 2 v / frameLength, a tone of power P on a bin reads P / 1.5.
    scale_ = 2.0 / (static_cast<double>(frameLength_) * sumSquares);

    const std::size_t size = 2 * frameLength_;
    plan_->input = fftw_alloc_real(size);
    plan_->output = fftw_alloc_complex(size / 2 + 1);
    if (plan_->input == nullptr || plan_->output == nullptr) {
        throw std::bad_alloc();
    }
    // FFTW_ESTIMATE leaves the buffers alone and takes no measurements.
    plan_->plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(size), plan_->input, plan_->output, FFTW_ESTIMATE);
    // Zeroed once only: compute writes just the first half, and this out-of-place real transform
    // leaves its input intact, so the padding stays zero from call to call.
    for (std::size_t n = 0; n < size; ++n) {
        plan_->input[n] = 0.0;
    }
}

PowerSpectrum::~PowerSpectrum() {
    if (plan_->plan != nullptr) {
        fftw_destroy_plan(plan_->plan);
    }
    fftw_free(plan_->input);
    fftw_free(plan_->output);
}

void PowerSpectrum::compute(std::span<const float> frame, std::span<float> power) {
    for (std::size_t n = 0; n < frameLength_; ++n) {
        plan_->input[n] = frame[n] * window_[n];
    }
    fftw_execute(plan_->plan);
    for (std::size_t k = 0; k < binCount(); ++k) {
        const double re = plan_->output[k][0];
        const double im = plan_->output[k][1];
        power[k] = static_cast<float>((re * re + im * im) * scale_);
    }
}

// One buffer serves as input and output. It is complex because undoing the drift multiplies the
// real samples by a complex chirp.
struct ChirpSpectrum::Plan {
    fftw_complex* data = nullptr;
    fftw_plan plan = nullptr;
};

ChirpSpectrum::ChirpSpectrum(std::size_t length)
    : length_(length), window_(length), plan_(std::make_unique<Plan>()) {
    constexpr double taperShare = 0.1;
    // Taper length at each end, 5 % of the stretch: 1000 samples give 50, so samples 0 to 49 and
    // 950 to 999 are tapered. The floor of 1 keeps the division below sound for very short
    // stretches.
    const double taper = std::max(1.0, taperShare * static_cast<double>(length_) / 2.0);
    double sum = 0.0;
    double sumSquares = 0.0;
    for (std::size_t n = 0; n < length_; ++n) {
        const double edge =
            std::min(static_cast<double>(n) + 0.5, static_cast<double>(length_) - 0.5 - n);
        window_[n] = edge >= taper ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge / taper);
        sum += window_[n];
        sumSquares += window_[n] * window_[n];
    }
    scale_ = 2.0 / (static_cast<double>(length_) * sumSquares);
    // 1 for a flat window and larger the more it tapers; a tone of power P centred on a bin reads
    // P / noiseBins_.
    noiseBins_ = static_cast<double>(length_) * sumSquares / (sum * sum);

    const std::size_t size = 2 * length_;
    plan_->data = fftw_alloc_complex(size);
    if (plan_->data == nullptr) {
        throw std::bad_alloc();
    }
    plan_->plan = fftw_plan_dft_1d(static_cast<int>(size), plan_->data, plan_->data, FFTW_FORWARD,
                                   FFTW_ESTIMATE);
}

ChirpSpectrum::~ChirpSpectrum() {
    if (plan_->plan != nullptr) {
        fftw_destroy_plan(plan_->plan);
    }
    fftw_free(plan_->data);
}

void ChirpSpectrum::compute(std::span<const float> stretch, double drift_per_sample2,
                            std::span<float> power) {
    // Time counts from the middle, where the correction's phase is flat, so the tone keeps the
    // frequency it has there. A drift in Hz per second is divided by the sample rate squared: 8
    // Hz/s at 8000 Hz is 1.25e-7.
    const double middle = 0.5 * static_cast<double>(length_ - 1);
    for (std::size_t n = 0; n < length_; ++n) {
        const double t = static_cast<double>(n) - middle;
        // The tone's phase runs ahead by pi * rate * t^2 of a steady one.
        const double angle = -std::numbers::pi * drift_per_sample2 * t * t;
        const double value = stretch[n] * window_[n];
        plan_->data[n][0] = value * std::cos(angle);
        plan_->data[n][1] = value * std::sin(angle);
    }
    // The in-place transform left its last result here, so the padding must be cleared before
    // every run.
    for (std::size_t n = length_; n < 2 * length_; ++n) {
        plan_->data[n][0] = 0.0;
        plan_->data[n][1] = 0.0;
    }
    fftw_execute(plan_->plan);
    // A real stretch has its tone at +f and -f; only the positive half is
    // read, so the power of the positive side is doubled like a one-sided one.
    for (std::size_t k = 0; k < binCount(); ++k) {
        const double re = plan_->data[k][0];
        const double im = plan_->data[k][1];
        power[k] = static_cast<float>((re * re + im * im) * scale_);
    }
}

Spectrogram computeSpectrogram(PowerSpectrum& spectrum, std::span<const float> samples,
                               std::size_t hop) {
    Spectrogram result;
    result.frameLength = spectrum.frameLength();
    result.hop = hop;
    result.binCount = spectrum.binCount();
    // Only whole frames count: 1000 samples with frames of 256 and a hop of 128 give 744 / 128 + 1
    // = 6, leaving the last 104 samples unused. The test keeps the unsigned subtraction from
    // wrapping; a shorter block yields no frames. hop must not be zero.
    if (samples.size() >= result.frameLength) {
        result.frameCount = (samples.size() - result.frameLength) / hop + 1;
    }
    result.power.resize(result.frameCount * result.binCount);
    for (std::size_t i = 0; i < result.frameCount; ++i) {
        spectrum.compute(
            samples.subspan(i * hop, result.frameLength),
            std::span<float>(result.power).subspan(i * result.binCount, result.binCount));
    }
    return result;
}

}  // namespace beacons::audio
