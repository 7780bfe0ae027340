/*
 * Builds a block of receiver audio in floating point: band noise first, then each station's keyed
 * tone added on top. beaconTransmission lays out when the key is down and at what power;
 * makeSlotAudio steps through that list sample by sample, with keyShape softening the edges and
 * Fader varying the strength. One generator seeded from the settings supplies every random number,
 * so an added or moved draw changes all that follow it. toPcm16 is a separate last step, and
 * clipping happens only there.
 */
#include "tools/rigsim/slot_audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace beacons::rigsim {
namespace {

// Dots and dashes by letter and by digit.
const char* const letterCodes[26] = {
    ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
    ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
    "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--..",
};
const char* const digitCodes[10] = {
    "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.",
};

const char* codeFor(char c) {
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return letterCodes[c - 'A'];
    }
    if (c >= '0' && c <= '9') {
        return digitCodes[c - '0'];
    }
    if (c == '/') {
        return "-..-.";
    }
    return nullptr;
}

// 22 words per minute of the 50-unit word PARIS.
constexpr double dot_s = 1.2 / 22.0;
// A dot lasts about 54.5 ms, so a rise and a fall of 4 ms each fit well inside the shortest
// stretch.
constexpr double edge_s = 0.004;

// Slow Rayleigh fading: a sum of sinusoids with random Doppler shifts.
class Fader {
  public:
    Fader(double spread_hz, std::mt19937_64& dice) {
        std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi);
        for (auto& path : paths_) {
            path.shift_hz = spread_hz * std::cos(angle(dice));
            path.phase = angle(dice);
        }
    }
    // Sixteen unit vectors with random phases have a mean power of 16, so dividing by 4 brings the
    // mean to 1 and fading leaves the average strength alone. The result depends on t_s alone, so
    // the same fading can be evaluated again later.
    std::complex<double> at(double t_s) const {
        std::complex<double> sum;
        for (const auto& path : paths_) {
            sum += std::polar(1.0, 2.0 * std::numbers::pi * path.shift_hz * t_s + path.phase);
        }
        return sum / std::sqrt(static_cast<double>(paths_.size()));
    }

  private:
    struct Path {
        double shift_hz = 0.0;
        double phase = 0.0;
    };
    std::array<Path, 16> paths_{};
};

// The key's amplitude (0 to 1 of the stretch's level) with soft edges.
double keyShape(double t_s, double from_s, double to_s) {
    if (t_s <= from_s || t_s >= to_s) {
        return 0.0;
    }
    // The distance to the nearer end drives a raised cosine inside the stretch: 2 ms from an end
    // gives 0.5, and 4 ms or more gives 1.
    const double rise = std::min(t_s - from_s, to_s - t_s);
    if (rise >= edge_s) {
        return 1.0;
    }
    return 0.5 - 0.5 * std::cos(std::numbers::pi * rise / edge_s);
}

}  // namespace

// The last four entries are always the dashes, even for an empty callsign, and makeSlotAudio
// counts on that. In dots, "AE" keys 0 to 1 and 2 to 5 for the A, then 8 to 9 for the E.
std::vector<KeyedStretch> beaconTransmission(const std::string& callsign) {
    std::vector<KeyedStretch> out;
    double t = 0.0;
    for (char c : callsign) {
        const char* code = codeFor(c);
        if (code == nullptr) {
            continue;  // the blanks that fill a callsign to six characters
        }
        if (!out.empty()) {
            t += 2 * dot_s;  // a letter space is three dots, one already waited
        }
        for (const char* e = code; *e != '\0'; ++e) {
            const double length = *e == '-' ? 3 * dot_s : dot_s;
            out.push_back({t, t + length, 100.0});
            t += length + dot_s;
        }
    }
    // A word space after the callsign (one dot of it already waited), then
    // the dashes a letter space apart.
    t += out.empty() ? 0.0 : 6 * dot_s;
    const double watts[4] = {100.0, 10.0, 1.0, 0.1};
    for (double w : watts) {
        out.push_back({t, t + 1.0, w});
        t += 1.0 + 3 * dot_s;
    }
    return out;
}

SlotAudio makeSlotAudio(const SlotAudioSettings& settings) {
    const double rate = settings.sampleRate_hz;
    const auto count = static_cast<std::size_t>(std::lround(settings.length_s * rate));
    SlotAudio audio;
    audio.samples.assign(count, 0.0f);
    std::mt19937_64 dice(settings.seed);

    std::normal_distribution<double> gauss(0.0, settings.noiseRms);
    // Without noise its draws are skipped too, so the same seed then gives the stations other
    // phases and fading. noiseRms must be above zero, as the distribution requires.
    if (settings.addNoise) {
        for (float& s : audio.samples) {
            s = static_cast<float>(gauss(dice));
        }
    }

    // Noise power in 2.5 kHz of a white noise spread up to half the rate.
    const double noiseIn2500 = settings.noiseRms * settings.noiseRms * 2500.0 / (rate / 2.0);
    std::uniform_real_distribution<double> startPhase(0.0, 2.0 * std::numbers::pi);
    for (const AudioStation& station : settings.stations) {
        const double power = noiseIn2500 * std::pow(10.0, station.snr2500_db / 10.0);
        // A sine of amplitude A has power A²/2. With noiseRms 0.05 at 8000 Hz the reference power
        // is 0.0015625, so a station at 0 dB gets an amplitude of about 0.056.
        const double amplitude = std::sqrt(2.0 * power);
        // Made even for a station that does not fade, so switching fading on or off leaves the
        // draws of later stations unchanged.
        const Fader fader(settings.fadingSpread_hz, dice);
        auto stretches = beaconTransmission(station.callsign);
        for (std::size_t d = 0; d < 4; ++d) {
            if (!station.dashesSent[d]) {
                // A dropped dash stays in the list at zero power, which keeps the count of four
                // and the timing of the others.
                stretches[stretches.size() - 4 + d].watts = 0.0;
            }
        }
        const double shift_s = station.keyingOffset_ms / 1000.0;
        double phase = startPhase(dice);
        std::size_t next = 0;
        for (std::size_t n = 0; n < count; ++n) {
            const double t = settings.start_s + static_cast<double>(n) / rate;
            // The tone drifts linearly, passing tone_hz at the slot's middle.
            const double tone = station.tone_hz + station.driftPerSlot_hz * (t - 5.0) / 10.0;
            // The phase is summed step by step so that a drifting tone has no jumps, and it
            // advances before the skips below so that it runs on through the gaps.
            phase += 2.0 * std::numbers::pi * tone / rate;
            while (next < stretches.size() && stretches[next].to_s + shift_s <= t) {
                ++next;
            }
            if (next == stretches.size()) {
                continue;
            }
            const KeyedStretch& k = stretches[next];
            const double key = keyShape(t, k.from_s + shift_s, k.to_s + shift_s);
            if (key == 0.0) {
                continue;
            }
            // Power becomes amplitude through the root: the 1 W dash has a tenth of the 100 W
            // amplitude.
            const double level = amplitude * key * std::sqrt(k.watts / 100.0);
            const std::complex<double> carrier = std::polar(1.0, phase);
            const std::complex<double> faded = station.fading ? carrier * fader.at(t) : carrier;
            audio.samples[n] += static_cast<float>(level * faded.real());
        }
        std::array<double, 4> steps{};
        int step = 0;
        for (std::size_t i = stretches.size() - 4; i < stretches.size(); ++i, ++step) {
            double gain = 1.0;
            if (station.fading) {
                double sum = 0.0;
                const int points = 100;
                for (int p = 0; p < points; ++p) {
                    // Each dash lasts one second, so the fraction is already in seconds; the 100
                    // points average the fading power over the whole dash, even where the block
                    // cuts it off.
                    const double t = stretches[i].from_s + shift_s + (p + 0.5) / points;
                    sum += std::norm(fader.at(t));
                }
                gain = sum / points;
            }
            steps[static_cast<std::size_t>(step)] =
                stretches[i].watts > 0.0
                    ? station.snr2500_db + 10.0 * std::log10(stretches[i].watts / 100.0 * gain)
                    : -std::numeric_limits<double>::infinity();
        }
        audio.stepSnr2500_db.push_back(steps);
    }
    return audio;
}

std::vector<std::int16_t> toPcm16(std::span<const float> samples, double gain) {
    std::vector<std::int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [gain](float s) {
        // Clamping comes before the cast because a larger value would not fit 16 bits: 1.5 at gain
        // 1 gives 32767.
        const double scaled = std::clamp(s * gain * 32767.0, -32768.0, 32767.0);
        return static_cast<std::int16_t>(std::lround(scaled));
    });
    return out;
}

}  // namespace beacons::rigsim
