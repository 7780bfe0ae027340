#include "audio/detector/detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "audio/detector/beacon_keying.h"
#include "audio/detector/spectrogram.h"

namespace beacons::audio {
namespace {

// Frames a little longer than a dot (55 ms): the envelope keeps the dots
// apart in about 23 Hz of bandwidth, little more than a dot needs.
constexpr double frameLength_s = 0.064;
constexpr double hop_s = 0.010;
// The narrow-band measurement of a power step leaves out the dash's edges.
constexpr double stepMargin_s = 0.02;
constexpr double stepNoiseFrom_hz = 12.0;
constexpr double stepNoiseTo_hz = 150.0;
// A dash this far above the noise measures the tone's frequency well.
constexpr double stepRefineRatio = 30.0;
// The coarse frames' drift is off by less than this.
constexpr double maxDriftCorrection_hz_per_s = 4.0;
constexpr double hannNoiseBandwidth_bins = 1.5;
// Templates run on a 1 ms grid from templateStart_ms after the ideal start.
constexpr int templateStart_ms = -2500;
constexpr int templateEnd_ms = 13000;
constexpr double reference2500_hz = 2500.0;
// A candidate tone this close to one whose power above the noise is
// splashRatio times its own is taken for that tone's key clicks.
constexpr double splashReach_hz = 250.0;
constexpr double splashRatio = 100.0;
// Fading is read from the 100 W keying's envelope in blocks this long. The
// frames overlap, so a block holds about this share of independent ones.
constexpr double fadingBlock_ms = 500.0;
constexpr double independentFrames = 0.25;
// At 0.2 Hz of Doppler spread the dashes' gains a second apart barely
// correlate: a slot that fades trusts each dash's own reading, mostly.
constexpr double envelopeFadingWeight = 10.0;

double median(std::vector<float>& values) {
    if (values.empty()) {
        return 0.0;
    }
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The power envelope a frame of the spectrogram sees of one beacon's keying,
// relative to 100 W: the key's amplitude smoothed by the frame's window, squared.
// The whole keying, the dashes at their known levels: where a callsign ends
// decides where its dashes fall.
std::vector<float> keyingTemplate(std::string_view callsign, double window_s) {
    const int length = templateEnd_ms - templateStart_ms;
    std::vector<double> amplitude(static_cast<std::size_t>(length), 0.0);
    for (const KeyDown& key : beaconKeying(callsign)) {
        const double level = std::sqrt(key.power_w / stepPowers_w[0]);
        const int from = static_cast<int>(std::lround(key.start_s * 1000.0)) - templateStart_ms;
        const int to =
            static_cast<int>(std::lround((key.start_s + key.length_s) * 1000.0)) - templateStart_ms;
        for (int t = std::max(from, 0); t < std::min(to, length); ++t) {
            amplitude[static_cast<std::size_t>(t)] = level;
        }
    }
    const int taps = std::max(1, static_cast<int>(std::lround(window_s * 1000.0)));
    std::vector<double> window(static_cast<std::size_t>(taps));
    for (int n = 0; n < taps; ++n) {
        window[static_cast<std::size_t>(n)] =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / taps);
    }
    const double windowSum = std::accumulate(window.begin(), window.end(), 0.0);
    std::vector<float> result(static_cast<std::size_t>(length), 0.0f);
    for (int t = 0; t < length; ++t) {
        double sum = 0.0;
        for (int n = 0; n < taps; ++n) {
            const int source = t + n - taps / 2;
            if (source >= 0 && source < length) {
                sum += window[static_cast<std::size_t>(n)] *
                       amplitude[static_cast<std::size_t>(source)];
            }
        }
        const double smoothed = sum / windowSum;
        result[static_cast<std::size_t>(t)] = static_cast<float>(smoothed * smoothed);
    }
    return result;
}

// The strongest bin within search_hz of around_hz, refined by a parabola on
// log power.
double peakIn(std::span<const float> power, double spacing_hz, double around_hz, double search_hz) {
    const auto last = static_cast<long>(power.size()) - 2;
    const auto binOf = [&](double hz) {
        return std::clamp(static_cast<long>(std::lround(hz / spacing_hz)), 1L, last);
    };
    const long from = binOf(around_hz - search_hz);
    const long to = binOf(around_hz + search_hz);
    long peak = from;
    for (long k = from; k <= to; ++k) {
        if (power[static_cast<std::size_t>(k)] > power[static_cast<std::size_t>(peak)]) {
            peak = k;
        }
    }
    const auto at = [&](long k) {
        return std::log(std::max(power[static_cast<std::size_t>(k)], 1e-30f));
    };
    const double curve = at(peak - 1) - 2.0 * at(peak) + at(peak + 1);
    const double shift =
        curve < 0.0 ? std::clamp(0.5 * (at(peak - 1) - at(peak + 1)) / curve, -0.5, 0.5) : 0.0;
    return (static_cast<double>(peak) + shift) * spacing_hz;
}

// log I0(z), the modified Bessel function, without overflow for large z.
double logBesselI0(double z) {
    if (z < 50.0) {
        return std::log(std::cyl_bessel_i(0.0, z));
    }
    return z - 0.5 * std::log(2.0 * std::numbers::pi * z) + std::log1p(1.0 / (8.0 * z));
}

// How much likelier a bin reading (power over the noise per bin) is with a
// tone of this energy in it than with noise alone, as a log: the reading of
// a tone in complex Gaussian noise is a non-central chi-square of 2 degrees.
double logPresenceOdds(double reading, double energy) {
    return -energy + logBesselI0(2.0 * std::sqrt(std::max(reading, 0.0) * energy));
}

// The steps standing above the noise, from each dash's reading (power in its
// bin over the noise per bin; the dashes read so far, in order). A dash by
// itself scatters by about 2 dB near the edge, but the dashes are sent
// 10 dB apart, so the strong ones fix the level of the weak ones: one level
// is fitted to all of them, each weighted by its variance, and a dash's
// estimate is that level's prediction, drawn toward its own reading as far
// as the stronger dashes depart from their 10 dB ratios (fading). A dash
// whose reading is far likelier from noise alone than from the predicted
// tone was not on the air, and the count stops before it. Two or three
// dashes tell a fade poorly; envelopeFading, the fading seen over the
// seconds of 100 W keying, draws every dash toward its own reading as well.
int countStepsAbove(std::span<const double> readings, double edgeEnergy, double absentOdds,
                    double envelopeFading) {
    const std::size_t read = std::min<std::size_t>(readings.size(), stepTotal);
    std::array<double, stepTotal> ratio{};  // power against the 100 W dash
    std::array<double, stepTotal> own{};    // energy over the noise, by itself
    std::array<bool, stepTotal> onAir{};
    for (std::size_t k = 0; k < read; ++k) {
        ratio[k] = stepPowers_w[k] / stepPowers_w[0];
        own[k] = std::max(readings[k] - 1.0, 0.0);
        onAir[k] = true;
    }
    std::array<double, stepTotal> estimate{};
    for (int pass = 0; pass < 3; ++pass) {
        // The 100 W dash's energy that explains the dashes on the air best;
        // a reading's variance is 1 + 2 times the energy in it.
        double level = 0.0;
        for (std::size_t k = 0; k < read && level <= 0.0; ++k) {
            level = onAir[k] ? own[k] / ratio[k] : 0.0;
        }
        for (int iteration = 0; iteration < 3 && level > 0.0; ++iteration) {
            double num = 0.0, den = 0.0;
            for (std::size_t k = 0; k < read; ++k) {
                if (!onAir[k]) {
                    continue;
                }
                const double variance = 1.0 + 2.0 * level * ratio[k];
                num += ratio[k] * own[k] / variance;
                den += ratio[k] * ratio[k] / variance;
            }
            level = den > 0.0 ? num / den : 0.0;
        }
        // Fading: the relative scatter of the dashes after the first about
        // their predicted level, less what their noise alone explains. Each
        // dash is judged on the others' scatter, so a dash that is missing
        // does not excuse itself as a fade.
        std::array<double, stepTotal> scatter{};
        std::array<bool, stepTotal> counted{};
        for (std::size_t k = 1; k < read; ++k) {
            const double predicted = level * ratio[k];
            if (!onAir[k] || predicted < edgeEnergy) {
                continue;
            }
            const double departure = (own[k] - predicted) / predicted;
            scatter[k] = departure * departure - (1.0 + 2.0 * predicted) / (predicted * predicted);
            counted[k] = true;
        }
        bool changed = false;
        for (std::size_t k = 0; k < read; ++k) {
            double fading = 0.0;
            int others = 0;
            for (std::size_t j = 1; j < read; ++j) {
                if (j != k && counted[j]) {
                    fading += scatter[j];
                    ++others;
                }
            }
            fading = others > 0 ? std::max(fading / others, 0.0) : 0.0;
            fading = std::max(fading, envelopeFadingWeight * envelopeFading);
            const double predicted = level * ratio[k];
            const double ownVariance = 1.0 + 2.0 * predicted;
            const double predictionVariance = fading * predicted * predicted;
            estimate[k] = (predicted * ownVariance + own[k] * predictionVariance) /
                          (ownVariance + predictionVariance);
            const bool present =
                onAir[k] && logPresenceOdds(readings[k], estimate[k]) >= -std::log(absentOdds);
            changed = changed || present != onAir[k];
            onAir[k] = present;
        }
        if (!changed) {
            break;
        }
    }
    int count = 0;
    while (static_cast<std::size_t>(count) < read && onAir[static_cast<std::size_t>(count)] &&
           estimate[static_cast<std::size_t>(count)] >= edgeEnergy) {
        ++count;
    }
    return count;
}

// The relative variance of the tone's power over the 100 W keying that its
// noise does not explain: the frames' S/N (in time order, keying-relative
// times) averaged in blocks, whose spread a steady tone leaves near zero.
double envelopeFading(std::span<const int> times_ms, std::span<const float> snr) {
    struct Block {
        double sum = 0.0;
        int frames = 0;
    };
    std::vector<Block> blocks;
    double total = 0.0;
    for (std::size_t i = 0; i < times_ms.size(); ++i) {
        const auto index = static_cast<std::size_t>(
            std::floor(static_cast<double>(times_ms[i] - times_ms[0]) / fadingBlock_ms));
        if (index >= blocks.size()) {
            blocks.resize(index + 1);
        }
        blocks[index].sum += snr[i];
        ++blocks[index].frames;
        total += snr[i];
    }
    std::erase_if(blocks, [](const Block& b) { return b.frames < 3; });
    if (blocks.size() < 2) {
        return 0.0;
    }
    const double mean = std::max(total / static_cast<double>(times_ms.size()), 1e-3);
    double spread = 0.0, noise = 0.0;
    for (const Block& b : blocks) {
        const double departure = b.sum / b.frames - mean;
        spread += departure * departure;
        noise += (1.0 + 2.0 * mean) / (independentFrames * b.frames);
    }
    const auto n = static_cast<double>(blocks.size());
    return std::max((spread - noise) / n, 0.0) / (mean * mean);
}

struct TonePath {
    double startBin = 0.0;  // at the block's middle frame
    double rate_bins_per_frame = 0.0;
    double score = 0.0;

    std::size_t binAt(std::size_t frame, std::size_t middleFrame) const {
        const double bin = startBin + rate_bins_per_frame * (static_cast<double>(frame) -
                                                             static_cast<double>(middleFrame));
        return static_cast<std::size_t>(std::max(0.0, std::lround(bin) * 1.0));
    }
};

struct Fit {
    double correlation = -1.0;
    int offset_ms = 0;
};

}  // namespace

struct Detector::Impl {
    DetectorSettings settings;
    std::vector<std::string> callsigns;
    std::vector<std::vector<float>> templates;
    std::vector<std::vector<KeyDown>> keyings;
    PowerSpectrum frameSpectrum;
    ChirpSpectrum stepSpectrum;
    ChirpSpectrum halfSpectrum;
    std::size_t hop = 0;
    double sampleRate_hz = 0.0;

    Impl(DetectorSettings s, std::vector<std::string> calls, int rate)
        : settings(s),
          callsigns(std::move(calls)),
          frameSpectrum(static_cast<std::size_t>(std::lround(frameLength_s * rate))),
          stepSpectrum(
              static_cast<std::size_t>(std::lround((stepLength_s - 2 * stepMargin_s) * rate))),
          halfSpectrum(stepSpectrum.length() / 2),
          hop(static_cast<std::size_t>(std::max(1L, std::lround(hop_s * rate)))),
          sampleRate_hz(rate) {
        const double window_s = static_cast<double>(frameSpectrum.frameLength()) / rate;
        for (const std::string& call : callsigns) {
            templates.push_back(keyingTemplate(call, window_s));
            keyings.push_back(beaconKeying(call));
        }
    }

    // Hertz between two bins of the padded frame transform.
    double binSpacing_hz() const {
        return sampleRate_hz / (2.0 * static_cast<double>(frameSpectrum.frameLength()));
    }
    double bandwidth_hz() const {
        return hannNoiseBandwidth_bins * sampleRate_hz /
               static_cast<double>(frameSpectrum.frameLength());
    }

    std::vector<TonePath> findTones(const Spectrogram& sg) const;
    Fit fitKeying(const std::vector<float>& envelope, const std::vector<int>& frameTimes_ms,
                  std::size_t beacon) const;
    double correlation(const std::vector<float>& envelope, const std::vector<int>& frameTimes_ms,
                       std::size_t beacon, int offset_ms) const;
    int countSteps(std::span<const float> samples, double firstSample_s, const TonePath& path,
                   std::size_t middleFrame, double frameTimeOrigin_s, std::size_t beacon,
                   int offset_ms, double envelopeFading);
    SlotMeasurement analyse(std::span<const float> samples, double firstSample_s, int scheduled);
};

// The strongest straight (possibly drifting) tracks through the spectrogram:
// for every start bin and drift rate, the mean power along the track.
std::vector<TonePath> Detector::Impl::findTones(const Spectrogram& sg) const {
    const double spacing = binSpacing_hz();
    const std::size_t lowBin =
        static_cast<std::size_t>(std::ceil(settings.lowestTone_hz / spacing));
    const std::size_t highBin = std::min(
        sg.binCount - 2, static_cast<std::size_t>(std::floor(settings.highestTone_hz / spacing)));
    if (sg.frameCount == 0 || highBin <= lowBin) {
        return {};
    }
    const std::size_t middle = sg.frameCount / 2;
    const double frameStep_s = static_cast<double>(sg.hop) / sampleRate_hz;
    const double rateStep_hz_per_s = 0.5;
    const int rateSteps = static_cast<int>(settings.maxDrift_hz_per_s / rateStep_hz_per_s);

    std::vector<double> bestScore(highBin + 1, 0.0);
    std::vector<double> bestRate(highBin + 1, 0.0);
    std::vector<double> track(highBin + 1);
    for (int r = -rateSteps; r <= rateSteps; ++r) {
        const double rate = r * rateStep_hz_per_s * frameStep_s / spacing;
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            double sum = 0.0;
            for (std::size_t i = 0; i < sg.frameCount; ++i) {
                const long bin =
                    std::lround(static_cast<double>(k) +
                                rate * (static_cast<double>(i) - static_cast<double>(middle)));
                const long clamped = std::clamp(bin, 1L, static_cast<long>(sg.binCount) - 1);
                sum += sg.at(i, static_cast<std::size_t>(clamped));
            }
            track[k] = sum;
        }
        // Relative to the typical track of this rate, so every rate is judged
        // against the same noise.
        std::vector<float> sorted(track.begin() + static_cast<std::ptrdiff_t>(lowBin), track.end());
        const double typical = std::max(median(sorted), 1e-30);
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            if (track[k] / typical > bestScore[k]) {
                bestScore[k] = track[k] / typical;
                bestRate[k] = rate;
            }
        }
    }

    std::vector<TonePath> tones;
    std::vector<bool> taken(highBin + 1, false);
    const auto apart = static_cast<std::size_t>(settings.toneSeparation_hz / spacing);
    for (int c = 0; c < settings.toneCandidates; ++c) {
        std::size_t best = 0;
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            if (!taken[k] && (best == 0 || bestScore[k] > bestScore[best])) {
                best = k;
            }
        }
        if (best == 0) {
            break;
        }
        tones.push_back({static_cast<double>(best), bestRate[best], bestScore[best]});
        for (std::size_t k = best > apart ? best - apart : 0; k <= std::min(highBin, best + apart);
             ++k) {
            taken[k] = true;
        }
    }
    return tones;
}

// Every keying is compared over the same frames, the whole block, so the
// correlations of two callsigns differ only by the frames where their
// keyings differ, not by the noise of two different stretches.
double Detector::Impl::correlation(const std::vector<float>& envelope,
                                   const std::vector<int>& frameTimes_ms, std::size_t beacon,
                                   int offset_ms) const {
    const std::vector<float>& pattern = templates[beacon];
    double sumE = 0.0, sumM = 0.0, sumEE = 0.0, sumMM = 0.0, sumEM = 0.0;
    const double n = static_cast<double>(envelope.size());
    if (n < 10.0) {
        return 0.0;
    }
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const int index = frameTimes_ms[i] - offset_ms - templateStart_ms;
        const double m = (index >= 0 && index < static_cast<int>(pattern.size()))
                             ? pattern[static_cast<std::size_t>(index)]
                             : 0.0;
        const double e = envelope[i];
        sumE += e;
        sumM += m;
        sumEE += e * e;
        sumMM += m * m;
        sumEM += e * m;
    }
    const double varE = sumEE - sumE * sumE / n;
    const double varM = sumMM - sumM * sumM / n;
    if (varE <= 0.0 || varM <= 1e-9) {
        return 0.0;
    }
    return (sumEM - sumE * sumM / n) / std::sqrt(varE * varM);
}

// The offset at which a beacon's keying best explains the envelope: a coarse
// search on the frame hop, then 1 ms steps around its best.
Fit Detector::Impl::fitKeying(const std::vector<float>& envelope,
                              const std::vector<int>& frameTimes_ms, std::size_t beacon) const {
    const int limit = static_cast<int>(settings.maxOffset_ms);
    const int coarse = static_cast<int>(std::lround(hop_s * 1000.0));
    Fit best;
    for (int offset = -limit; offset <= limit; offset += coarse) {
        const double c = correlation(envelope, frameTimes_ms, beacon, offset);
        if (c > best.correlation) {
            best = {c, offset};
        }
    }
    const int centre = best.offset_ms;
    for (int offset = std::max(-limit, centre - coarse + 1);
         offset <= std::min(limit, centre + coarse - 1); ++offset) {
        const double c = correlation(envelope, frameTimes_ms, beacon, offset);
        if (c > best.correlation) {
            best = {c, offset};
        }
    }
    return best;
}

// Power steps that stand above the noise, counted from the first. Each
// dash but its edges goes through one long transform that undoes the tone's
// drift, so the dash's energy lands in the bin of its frequency, about a
// hertz wide; the noise per bin comes from the hundreds of bins around it.
// The 100 W dash fixes the tone to a fraction of a hertz, every clearly
// strong dash after it the drift, so a weak dash is read at the one
// frequency where it must be, not searched for in the noise.
int Detector::Impl::countSteps(std::span<const float> samples, double firstSample_s,
                               const TonePath& path, std::size_t middleFrame,
                               double frameTimeOrigin_s, std::size_t beacon, int offset_ms,
                               double envelopeFading) {
    const std::size_t length = stepSpectrum.length();
    std::vector<float> power(stepSpectrum.binCount());
    const double spacing_hz = sampleRate_hz / (2.0 * static_cast<double>(length));
    const double frameStep_s = static_cast<double>(hop) / sampleRate_hz;
    double drift_hz_per_s = path.rate_bins_per_frame * binSpacing_hz() / frameStep_s;
    const double middleTime_s = frameTimeOrigin_s + static_cast<double>(middleFrame) * frameStep_s;
    const double pathTone_hz = path.startBin * binSpacing_hz();
    const auto last = static_cast<long>(power.size()) - 2;
    const auto binOf = [&](double hz) {
        return std::clamp(static_cast<long>(std::lround(hz / spacing_hz)), 1L, last);
    };
    const auto peakNear = [&](double around_hz, double search_hz) {
        return peakIn(power, spacing_hz, around_hz, search_hz);
    };

    std::optional<double> firstTone_hz;
    double firstTime_s = 0.0;
    std::vector<double> readings;
    for (const KeyDown& key : keyings[beacon]) {
        if (key.step == 0) {
            continue;
        }
        const double start_s = key.start_s + offset_ms / 1000.0 + stepMargin_s;
        const double fromSample = (start_s - firstSample_s) * sampleRate_hz;
        if (fromSample < 0.0 ||
            fromSample + static_cast<double>(length) > static_cast<double>(samples.size())) {
            break;
        }
        stepSpectrum.compute(samples.subspan(static_cast<std::size_t>(fromSample), length),
                             drift_hz_per_s / (sampleRate_hz * sampleRate_hz), power);
        const double centre_s = start_s + 0.5 * static_cast<double>(length) / sampleRate_hz;
        double tone_hz = 0.0;
        if (!firstTone_hz) {
            tone_hz = peakNear(pathTone_hz + drift_hz_per_s * (centre_s - middleTime_s),
                               1.5 * binSpacing_hz());
            firstTone_hz = tone_hz;
            firstTime_s = centre_s;
            // The two halves of the 100 W dash give the drift to a small
            // fraction of a hertz per second, which the coarse frames cannot.
            const std::size_t half = halfSpectrum.length();
            const auto first = static_cast<std::size_t>(fromSample);
            std::vector<float> halfPower(halfSpectrum.binCount());
            double halfTone_hz[2] = {0.0, 0.0};
            const double halfSpacing_hz = sampleRate_hz / (2.0 * static_cast<double>(half));
            for (std::size_t h = 0; h < 2; ++h) {
                halfSpectrum.compute(samples.subspan(first + h * half, half),
                                     drift_hz_per_s / (sampleRate_hz * sampleRate_hz), halfPower);
                halfTone_hz[h] = peakIn(halfPower, halfSpacing_hz, tone_hz, 3.0 * halfSpacing_hz);
            }
            // Each half is read at its own middle, whatever drift was undone.
            const double measured_hz_per_s =
                (halfTone_hz[1] - halfTone_hz[0]) / (static_cast<double>(half) / sampleRate_hz);
            if (std::abs(measured_hz_per_s - drift_hz_per_s) <= maxDriftCorrection_hz_per_s) {
                drift_hz_per_s = measured_hz_per_s;
                stepSpectrum.compute(samples.subspan(first, length),
                                     drift_hz_per_s / (sampleRate_hz * sampleRate_hz), power);
                tone_hz = peakNear(tone_hz, 2.0 * spacing_hz);
                firstTone_hz = tone_hz;
            }
        } else {
            tone_hz = *firstTone_hz + drift_hz_per_s * (centre_s - firstTime_s);
        }
        const long centre = binOf(tone_hz);
        // The tone lies within half a bin of the one nearest it.
        double band = 0.0;
        for (long k = centre - 1; k <= centre + 1; ++k) {
            band = std::max(band, static_cast<double>(power[static_cast<std::size_t>(k)]));
        }
        std::vector<float> noise;
        const auto near = static_cast<long>(std::lround(stepNoiseFrom_hz / spacing_hz));
        const auto far = static_cast<long>(std::lround(stepNoiseTo_hz / spacing_hz));
        for (long d = near; d <= far; ++d) {
            for (long k : {centre - d, centre + d}) {
                if (k >= 1 && k <= last) {
                    noise.push_back(power[static_cast<std::size_t>(k)]);
                }
            }
        }
        const double noiseBin = median(noise) / std::numbers::ln2;
        if (noise.empty() || noiseBin <= 0.0) {
            break;
        }
        const double ratio = band / noiseBin;
        readings.push_back(ratio);
        if (readings.size() > 1 && ratio >= stepRefineRatio) {
            // The residual drift moved the tone between the first dash and
            // this one; the transforms after it undo the corrected drift.
            const double peak_hz = peakNear(tone_hz, 2.0 * spacing_hz);
            drift_hz_per_s += (peak_hz - tone_hz) / (centre_s - firstTime_s);
        }
    }
    // A tone at the edge brings this much energy into its bin over the noise
    // per bin: its power times the stretch, over the noise in a bin's bandwidth.
    const double edgeEnergy = std::pow(10.0, settings.stepEdge2500_db / 10.0) * reference2500_hz *
                              static_cast<double>(length) / sampleRate_hz /
                              stepSpectrum.noiseBins();
    return countStepsAbove(readings, edgeEnergy, settings.stepAbsentOdds, envelopeFading);
}

SlotMeasurement Detector::Impl::analyse(std::span<const float> samples, double firstSample_s,
                                        int scheduled) {
    SlotMeasurement result;
    result.detectorBandwidth_hz = bandwidth_hz();
    if (scheduled < 0 || scheduled >= static_cast<int>(callsigns.size())) {
        return result;
    }
    const Spectrogram sg = computeSpectrogram(frameSpectrum, samples, hop);
    if (sg.frameCount < 10) {
        return result;
    }
    const std::size_t middle = sg.frameCount / 2;
    // A frame's time is that of its centre, relative to the slot's ideal start.
    const double origin_s =
        firstSample_s + 0.5 * static_cast<double>(sg.frameLength) / sampleRate_hz;
    std::vector<int> frameTimes_ms(sg.frameCount);
    for (std::size_t i = 0; i < sg.frameCount; ++i) {
        frameTimes_ms[i] = static_cast<int>(
            std::lround((origin_s + static_cast<double>(i * sg.hop) / sampleRate_hz) * 1000.0));
    }

    struct Candidate {
        TonePath path;
        std::vector<float> envelope;  // S/N in the detector's bandwidth
        std::vector<Fit> fits;
    };
    std::vector<Candidate> candidates;
    for (const TonePath& path : findTones(sg)) {
        Candidate c{path, std::vector<float>(sg.frameCount), {}};
        std::vector<float> noise;
        for (std::size_t i = 0; i < sg.frameCount; i += 2) {
            const std::size_t bin = path.binAt(i, middle);
            for (std::size_t d = 6; d <= 24; d += 2) {
                if (bin > d) {
                    noise.push_back(sg.at(i, bin - d));
                }
                if (bin + d < sg.binCount) {
                    noise.push_back(sg.at(i, bin + d));
                }
            }
        }
        const double noiseLevel = std::max(median(noise) / std::numbers::ln2, 1e-30);
        for (std::size_t i = 0; i < sg.frameCount; ++i) {
            const std::size_t bin = std::min(path.binAt(i, middle), sg.binCount - 1);
            c.envelope[i] = static_cast<float>(sg.at(i, bin) / noiseLevel - 1.0);
        }
        for (std::size_t b = 0; b < callsigns.size(); ++b) {
            c.fits.push_back(fitKeying(c.envelope, frameTimes_ms, b));
        }
        candidates.push_back(std::move(c));
    }
    if (candidates.empty()) {
        return result;
    }

    const auto bestOther = [&](const Candidate& c, int except) {
        int best = -1;
        for (int b = 0; b < static_cast<int>(c.fits.size()); ++b) {
            if (b != except &&
                (best < 0 || c.fits[static_cast<std::size_t>(b)].correlation >
                                 c.fits[static_cast<std::size_t>(best)].correlation)) {
                best = b;
            }
        }
        return best;
    };
    const auto fitOf = [](const Candidate& c, int b) {
        return c.fits[static_cast<std::size_t>(b)];
    };

    // How much better keying b explains a tone's envelope than keying r: the
    // log of the ratio of what each leaves unexplained. Two similar callsigns
    // differ in a few frames only, so a small difference in correlation is
    // strong evidence when the fit is close, weak when it is loose.
    const auto evidence = [](double own, double rival) {
        const double unexplainedOwn =
            1.0 - std::clamp(own, 0.0, 0.9999) * std::clamp(own, 0.0, 0.9999);
        const double unexplainedRival =
            1.0 - std::clamp(rival, 0.0, 0.9999) * std::clamp(rival, 0.0, 0.9999);
        return std::log(unexplainedRival / unexplainedOwn);
    };
    // Past the decision by how much, in units of each test's own threshold.
    const auto margin = [&](double own, double rival) {
        return std::min((own - settings.minCorrelation) / settings.minCorrelation,
                        (evidence(own, rival) - settings.minEvidence) / settings.minEvidence);
    };
    // A strong keyed tone splashes its clicks some way either side; a weak
    // candidate next to it is that splash, not a station of its own.
    const auto splash = [&](const Candidate& c) {
        for (const Candidate& other : candidates) {
            if (std::abs(other.path.startBin - c.path.startBin) * binSpacing_hz() <=
                    splashReach_hz &&
                (c.path.score - 1.0) * splashRatio < other.path.score - 1.0) {
                return true;
            }
        }
        return false;
    };

    // The tone on which the scheduled keying fits best, judged against its rivals.
    const Candidate* chosen = nullptr;
    double chosenMargin = -1e9;
    for (const Candidate& c : candidates) {
        if (splash(c)) {
            continue;
        }
        const int other = bestOther(c, scheduled);
        const double own = fitOf(c, scheduled).correlation;
        const double rival = other >= 0 ? fitOf(c, other).correlation : -1.0;
        const double m = margin(own, rival);
        if (chosen == nullptr || m > chosenMargin) {
            chosenMargin = m;
            chosen = &c;
        }
    }
    if (chosen == nullptr) {
        return result;
    }
    const Candidate& tone = *chosen;
    const int other = bestOther(tone, scheduled);
    result.scheduledCorrelation = fitOf(tone, scheduled).correlation;
    result.bestOtherCorrelation = other >= 0 ? fitOf(tone, other).correlation : 0.0;
    result.heard = chosenMargin >= 0.0;
    result.confidence = 1.0 / (1.0 + std::exp(-4.0 * chosenMargin));

    if (!result.heard) {
        // Is a different beacon on the air? The strongest tone that one
        // keying explains clearly better than every other.
        for (const Candidate& c : candidates) {
            if (splash(c)) {
                continue;
            }
            const int b = bestOther(c, scheduled);
            const double own = fitOf(c, b).correlation;
            const int runnerUp = bestOther(c, b);
            const double rival = runnerUp >= 0 ? fitOf(c, runnerUp).correlation : -1.0;
            if (own >= settings.minIdentifyCorrelation &&
                evidence(own, rival) >= settings.minEvidence) {
                result.identifiedBeacon = b;
                result.wrongStation = true;
                result.tone_hz = c.path.startBin * binSpacing_hz();
                break;
            }
        }
        return result;
    }

    const Fit fit = fitOf(tone, scheduled);
    const double frameStep_s = static_cast<double>(sg.hop) / sampleRate_hz;
    result.identifiedBeacon = scheduled;
    result.offset_ms = fit.offset_ms;
    result.tone_hz = tone.path.startBin * binSpacing_hz();
    result.drift_hz_per_s = tone.path.rate_bins_per_frame * binSpacing_hz() / frameStep_s;

    // S/N over the frames that see the 100 W keying whole.
    const std::vector<float>& pattern = templates[static_cast<std::size_t>(scheduled)];
    double sum = 0.0;
    int frames = 0;
    std::vector<int> keyedTimes_ms;
    std::vector<float> keyedSnr;
    for (std::size_t i = 0; i < sg.frameCount; ++i) {
        const int index = frameTimes_ms[i] - fit.offset_ms - templateStart_ms;
        if (index >= 0 && index < static_cast<int>(pattern.size()) &&
            pattern[static_cast<std::size_t>(index)] >= 0.9f) {
            sum += tone.envelope[i];
            ++frames;
            keyedTimes_ms.push_back(frameTimes_ms[i]);
            keyedSnr.push_back(tone.envelope[i]);
        }
    }
    if (frames > 0 && sum > 0.0) {
        // The envelope is already power over noise in the detector's bandwidth.
        const double snr = sum / frames;
        result.snrDetector_db = 10.0 * std::log10(snr);
        result.snr2500_db =
            *result.snrDetector_db + 10.0 * std::log10(bandwidth_hz() / reference2500_hz);
    }
    result.stepsAboveNoise = countSteps(samples, firstSample_s, tone.path, middle, origin_s,
                                        static_cast<std::size_t>(scheduled), fit.offset_ms,
                                        envelopeFading(keyedTimes_ms, keyedSnr));
    return result;
}

Detector::Detector(std::vector<std::string> callsigns, int sampleRate_hz, DetectorSettings settings)
    : sampleRate_hz_(sampleRate_hz),
      impl_(std::make_unique<Impl>(settings, std::move(callsigns), sampleRate_hz)) {}

Detector::~Detector() = default;

double Detector::detectorBandwidth_hz() const {
    return impl_->bandwidth_hz();
}

SlotMeasurement Detector::analyse(std::span<const float> samples, double firstSample_s,
                                  int scheduledBeacon) {
    return impl_->analyse(samples, firstSample_s, scheduledBeacon);
}

SlotMeasurement Detector::analyse(std::span<const std::int16_t> samples, double firstSample_s,
                                  int scheduledBeacon) {
    std::vector<float> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    return impl_->analyse(converted, firstSample_s, scheduledBeacon);
}

}  // namespace beacons::audio
