#include "audio/detector/spectrogram.h"

#include <fftw3.h>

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
    if (plan_->input == nullptr || plan_->output == nullptr)
        throw std::bad_alloc();
    // FFTW_ESTIMATE leaves the buffers alone and takes no measurements.
    plan_->plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(size), plan_->input, plan_->output, FFTW_ESTIMATE);
    for (std::size_t n = 0; n < size; ++n)
        plan_->input[n] = 0.0;
}

PowerSpectrum::~PowerSpectrum() {
    if (plan_->plan != nullptr)
        fftw_destroy_plan(plan_->plan);
    fftw_free(plan_->input);
    fftw_free(plan_->output);
}

void PowerSpectrum::compute(std::span<const float> frame, std::span<float> power) {
    for (std::size_t n = 0; n < frameLength_; ++n)
        plan_->input[n] = frame[n] * window_[n];
    fftw_execute(plan_->plan);
    for (std::size_t k = 0; k < binCount(); ++k) {
        const double re = plan_->output[k][0];
        const double im = plan_->output[k][1];
        power[k] = static_cast<float>((re * re + im * im) * scale_);
    }
}

Spectrogram computeSpectrogram(PowerSpectrum& spectrum, std::span<const float> samples,
                               std::size_t hop) {
    Spectrogram result;
    result.frameLength = spectrum.frameLength();
    result.hop = hop;
    result.binCount = spectrum.binCount();
    if (samples.size() >= result.frameLength)
        result.frameCount = (samples.size() - result.frameLength) / hop + 1;
    result.power.resize(result.frameCount * result.binCount);
    for (std::size_t i = 0; i < result.frameCount; ++i) {
        spectrum.compute(
            samples.subspan(i * hop, result.frameLength),
            std::span<float>(result.power).subspan(i * result.binCount, result.binCount));
    }
    return result;
}

}  // namespace beacons::audio
