#include "audio/capture/slot_capture.h"

#include <cmath>

namespace beacons::audio {
namespace {

constexpr double secondsPerDay = 86400.0;

// a - b on the clock face, in [-12 h, 12 h): a slot just after midnight is
// just after a scan time just before it.
double dayDifference_s(double a_s, double b_s) {
    double d = std::fmod(a_s - b_s, secondsPerDay);
    if (d >= secondsPerDay / 2) {
        d -= secondsPerDay;
    }
    if (d < -secondsPerDay / 2) {
        d += secondsPerDay;
    }
    return d;
}

}  // namespace

SlotCapture::SlotCapture(AudioSource& source, Clock& clock, std::vector<std::string> callsigns,
                         CaptureWindow window)
    : source_(source),
      clock_(clock),
      window_(window),
      detector_(std::move(callsigns), source.sampleRate_hz()),
      rate_hz_(source.sampleRate_hz()),
      reader_([this] { readLoop(); }) {}

SlotCapture::~SlotCapture() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Every read returns within a short wait, so the loop sees the flag.
    reader_.join();
}

void SlotCapture::readLoop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        AudioRead got = source_.read();
        std::lock_guard lock(mutex_);
        if (got.state == AudioReadState::Ended) {
            ended_ = true;
            if (problem_.empty()) {
                problem_ = got.problem;
            }
            arrived_.notify_all();
            return;
        }
        if (got.block.samples.empty()) {
            continue;
        }
        const double end_s =
            got.block.firstSample_s + static_cast<double>(got.block.samples.size()) / rate_hz_;
        reached_s_ = std::max(reached_s_, end_s);
        blocks_.push_back(std::move(got.block));
        while (!blocks_.empty() && blocks_.front().firstSample_s < reached_s_ - window_.keep_s) {
            blocks_.pop_front();
        }
        arrived_.notify_all();
    }
}

std::vector<std::int16_t> SlotCapture::cut(double from_s, std::size_t count,
                                           std::size_t& covered) const {
    // Each sample goes where its time puts it: a gap (an overrun) stays
    // silent, and blocks whose times overlap a little do not shift the rest.
    std::vector<std::int16_t> samples(count, 0);
    std::vector<bool> filled(count, false);
    for (const AudioBlock& block : blocks_) {
        const double first = (block.firstSample_s - from_s) * rate_hz_;
        const auto at0 = static_cast<long long>(std::llround(first));
        for (std::size_t i = 0; i < block.samples.size(); ++i) {
            const long long at = at0 + static_cast<long long>(i);
            if (at < 0) {
                continue;
            }
            if (at >= static_cast<long long>(count)) {
                break;
            }
            samples[static_cast<std::size_t>(at)] = block.samples[i];
            filled[static_cast<std::size_t>(at)] = true;
        }
    }
    covered = 0;
    for (bool f : filled) {
        covered += f ? 1 : 0;
    }
    return samples;
}

std::pair<double, double> SlotCapture::windowOf(double idealStartTimeOfDay_s) {
    const double idealStart_s =
        clock_.monotonic_s() + dayDifference_s(idealStartTimeOfDay_s, clock_.timeOfDay_s());
    return {idealStart_s - window_.before_s, idealStart_s + window_.after_s};
}

bool SlotCapture::ready(double idealStartTimeOfDay_s) {
    const double to_s = windowOf(idealStartTimeOfDay_s).second;
    std::lock_guard lock(mutex_);
    return ended_ || reached_s_ >= to_s;
}

std::optional<SlotSamples> SlotCapture::cutSlot(double idealStartTimeOfDay_s) {
    const auto window = windowOf(idealStartTimeOfDay_s);
    // Plain names, not a structured binding: the lambda below captures one.
    const double from_s = window.first;
    const double to_s = window.second;
    const auto count = static_cast<std::size_t>(std::llround((to_s - from_s) * rate_hz_));

    SlotSamples slot;
    std::size_t covered = 0;
    {
        std::unique_lock lock(mutex_);
        // Untimed: the source itself ends after a silence it will not
        // outwait, and a timed wait would hang under a faked clock.
        arrived_.wait(lock, [&] { return ended_ || reached_s_ >= to_s; });
        slot.samples = cut(from_s, count, covered);
        // What comes before the next slot's window is no longer needed.
        while (!blocks_.empty() &&
               blocks_.front().firstSample_s +
                       static_cast<double>(blocks_.front().samples.size()) / rate_hz_ <
                   from_s) {
            blocks_.pop_front();
        }
    }
    if (count == 0 ||
        static_cast<double>(covered) < window_.minCoverage * static_cast<double>(count)) {
        return std::nullopt;
    }
    return slot;
}

SlotMeasurement SlotCapture::analyse(const SlotSamples& slot, int scheduledBeacon) {
    return detector_.analyse(std::span<const std::int16_t>(slot.samples), -window_.before_s,
                             scheduledBeacon);
}

std::optional<SlotMeasurement> SlotCapture::measure(double idealStartTimeOfDay_s,
                                                    int scheduledBeacon) {
    std::optional<SlotSamples> slot = cutSlot(idealStartTimeOfDay_s);
    if (!slot) {
        return std::nullopt;
    }
    return analyse(*slot, scheduledBeacon);
}

std::string SlotCapture::takeProblem() {
    std::lock_guard lock(mutex_);
    std::string line = std::move(problem_);
    problem_.clear();
    return line;
}

}  // namespace beacons::audio
