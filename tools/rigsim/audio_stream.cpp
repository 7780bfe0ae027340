/*
 * Turns elapsed time and the receiver's tuning into PCM audio, one stretch at a time.
 * samplesUntil() returns the samples from done_ up to the given time; where the slot or the tuning
 * has changed it calls begin(), which picks the stations, sets the noise level, makes the audio up
 * to the slot's end in current_ and appends a record. Later calls take what is left in current_,
 * so elapsed time has to grow for new audio to come out. audioLogLine() turns a record into one
 * tab-separated line.
 */
#include "tools/rigsim/audio_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "tools/rigsim/propagation.h"
#include "tools/rigsim/slot_audio.h"

namespace beacons::rigsim {

const char* const networkCallsigns[18] = {
    "4U1UN", "VE8AT", "W6WX", "KH6RS", "ZL6B", "VK6RBP", "JA2IGY", "RR9O", "VR2B",
    "4S7B",  "ZS6DN", "5Z4B", "4X6TU", "OH2B", "CS3B",   "LU4AA",  "OA4B", "YV5B",
};

namespace {

// The CW pitch: a beacon right on the dial frequency sounds at this tone.
constexpr double pitch_hz = 700.0;
// Tones outside the receiver's passband are not heard.
constexpr double passbandLow_hz = 300.0;
constexpr double passbandHigh_hz = 2700.0;
// The noise's level with nothing else on the band; strong beacons on the
// band turn the receiver's gain down (its AGC) so that they peak near this
// much of full scale.
constexpr double quietNoiseRms = 0.05;
constexpr double signalPeak = 0.3;
constexpr double fadingSignalPeak = 0.15;

// Scrambles a number so that neighbouring inputs give unlike results, while the same input gives
// the same result in every run.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A transmitter's own small frequency error and drift, fixed per beacon and band.
double toneError_hz(int beacon, int band) {
    // beacon * 8 + band differs for each pair as long as band is 0 to 7. The remainder, 0 to 80,
    // less 40 gives -40 to 40 Hz.
    return static_cast<double>(mix(static_cast<std::uint64_t>(beacon * 8 + band)) % 81) - 40.0;
}
double drift_hz(int beacon, int band) {
    // Adding 1000 moves the input clear of those used for the tone error, so the two are not tied
    // together. The result is -4 to 4 Hz.
    return static_cast<double>(mix(static_cast<std::uint64_t>(beacon * 8 + band) + 1000) % 9) - 4.0;
}

double wrapDay(double t_s) {
    // fmod keeps the sign of its input, hence the second step: -10 stays -10 and then becomes
    // 86390.
    const double wrapped = std::fmod(t_s, 86400.0);
    return wrapped < 0 ? wrapped + 86400.0 : wrapped;
}

std::string clockText(double timeOfDay_s) {
    // The small addition keeps 9.9999999, a rounded 10, from showing as 00:00:09. It can also lift
    // a time just before midnight to 86400, which the last remainder turns into 0.
    const long s = static_cast<long>(std::floor(wrapDay(timeOfDay_s) + 1e-6)) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::string number(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

AudioStream::AudioStream(const AudioOptions& options, double startTimeOfDay_s)
    : options_(options), start_s_(startTimeOfDay_s) {}

double AudioStream::timeOfDay(std::uint64_t sample) const {
    return start_s_ + static_cast<double>(sample) / options_.sampleRate_hz;
}

std::vector<std::int16_t> AudioStream::samplesUntil(double elapsed_s, const AudioTuning& tuning,
                                                    std::vector<AudioSlotRecord>& records) {
    const double rate = options_.sampleRate_hz;
    // Counted from the start of the stream, not from the last call, so rounding does not add up
    // over many calls. A negative time gives 0.
    const auto end = static_cast<std::uint64_t>(std::max(0.0, std::floor(elapsed_s * rate)));
    std::vector<std::int16_t> out;
    if (end <= done_) {
        return out;
    }
    out.reserve(end - done_);
    const std::optional<int> band = tuning.powerOn ? bandOf(tuning.frequency_hz) : std::nullopt;
    std::uint64_t n = done_;
    while (n < end) {
        // Slots are counted from time of day 0, not from the stream's start, and go on counting
        // past midnight; wrapDay() is applied where a time of day is needed.
        const long slot = static_cast<long>(std::floor(timeOfDay(n) / slotLength_s));
        auto slotEnd = static_cast<std::uint64_t>(
            std::ceil(((static_cast<double>(slot) + 1) * slotLength_s - start_s_) * rate));
        // Rounding could put the computed end at n itself, which would ask for an empty stretch.
        slotEnd = std::max(slotEnd, n + 1);
        // A change of tuning or power in mid-slot also starts a stretch, at n, so one slot can
        // have several records. The frequency is compared as well as the band because the tone
        // depends on it.
        if (slot != current_.slot || band != current_.band || tuning.powerOn != current_.powerOn ||
            tuning.frequency_hz != current_.frequency_hz) {
            begin(slot, n, slotEnd, tuning, records);
        }
        const std::uint64_t upTo = std::min(end, current_.first + current_.samples.size());
        const auto pcm = toPcm16(std::span<const float>(current_.samples)
                                     .subspan(static_cast<std::size_t>(n - current_.first),
                                              static_cast<std::size_t>(upTo - n)));
        out.insert(out.end(), pcm.begin(), pcm.end());
        n = upTo;
    }
    done_ = end;
    return out;
}

void AudioStream::begin(long slot, std::uint64_t first, std::uint64_t end,
                        const AudioTuning& tuning, std::vector<AudioSlotRecord>& records) {
    const double rate = options_.sampleRate_hz;
    const double slotStart_s = static_cast<double>(slot) * slotLength_s;
    current_ = Stretch{};
    current_.slot = slot;
    current_.powerOn = tuning.powerOn;
    current_.frequency_hz = tuning.frequency_hz;
    current_.band = tuning.powerOn ? bandOf(tuning.frequency_hz) : std::nullopt;
    current_.first = first;

    AudioSlotRecord record;
    record.slotStart_s = wrapDay(slotStart_s);
    // 0 at a slot's start, more after a change in mid-slot; max removes a tiny negative value left
    // by rounding.
    record.from_s = std::max(0.0, timeOfDay(first) - slotStart_s);
    record.firstSample = first;
    record.band = current_.band;
    record.clockError_ms = options_.clockError_ms;
    record.fading = options_.fading;
    record.poweredOff = !tuning.powerOn;

    SlotAudioSettings settings;
    settings.sampleRate_hz = options_.sampleRate_hz;
    settings.start_s = record.from_s;
    settings.length_s = static_cast<double>(end - first) / rate;
    // Depends on the options' seed, the slot and the band only, so a run with the same options can
    // be repeated.
    settings.seed = mix(options_.seed ^ mix(static_cast<std::uint64_t>(slot) * 8 +
                                            static_cast<std::uint64_t>(current_.band.value_or(0))));
    std::mt19937_64 dice(settings.seed ^ 0x5A5Aull);

    // The station of a slot keyed on this band, clock error included.
    auto stationOf = [&](int beacon) -> std::optional<AudioStation> {
        const int band = *current_.band;
        // A dial 200 Hz below the beacon's frequency gives 900 Hz, give or take up to 40. At 2100
        // Hz below, the tone is at least 2760, above the passband, and there is no station.
        const double tone = pitch_hz +
                            static_cast<double>(bandFrequency_hz(band) - tuning.frequency_hz) +
                            toneError_hz(beacon, band);
        if (tone < passbandLow_hz || tone > passbandHigh_hz) {
            return std::nullopt;
        }
        AudioStation station;
        station.callsign = networkCallsigns[beacon - 1];
        station.snr2500_db =
            beaconSnr2500_db(beacon, band, wrapDay(timeOfDay(first)), options_.paths);
        station.tone_hz = tone;
        station.driftPerSlot_hz = drift_hz(beacon, band);
        station.keyingOffset_ms = options_.clockError_ms;
        station.fading = options_.fading;
        return station;
    };

    if (current_.band) {
        const int band = *current_.band;
        const int beacon = beaconOnAir(band, wrapDay(slotStart_s)).value_or(1);
        // Without a station record.beacon stays empty, which the log line reports as outside the
        // passband.
        if (auto station = stationOf(beacon)) {
            record.beacon = beacon;
            record.strength_steps =
                beaconStrength(beacon, band, wrapDay(timeOfDay(first)), options_.paths);
            record.pathClosed = pathClosed(beacon, band, options_.paths);
            record.snr2500_db = station->snr2500_db;
            record.tone_hz = station->tone_hz;
            settings.stations.push_back(*station);
        }
        // A clock running behind would bring the next slot's beacon in
        // early: that part is not sent, the slot starts with the keying's
        // first |error| ms cut off.
        if (options_.interference) {
            std::uniform_int_distribution<int> other(1, beaconTotal - 1);
            // other is at most beaconTotal - 1, so the step round the ring cannot come back to the
            // beacon itself: of 18, beacon 18 gives 1 for a step of 1 and 17 for a step of 17.
            const int interferer = (beacon - 1 + other(dice)) % beaconTotal + 1;
            std::uniform_real_distribution<double> snr(-12.0, 3.0);
            std::uniform_real_distribution<double> apart(250.0, 450.0);
            AudioStation station;
            station.callsign = networkCallsigns[interferer - 1];
            station.snr2500_db = snr(dice);
            // Puts the interferer on the side with more room in the passband: a beacon at 1500 Hz
            // gets it at 1050 to 1250, one at 700 Hz at 950 to 1150.
            const double side = record.tone_hz > 1300.0 ? -1.0 : 1.0;
            station.tone_hz = (record.beacon ? record.tone_hz : pitch_hz) + side * apart(dice);
            station.keyingOffset_ms = options_.clockError_ms;
            station.fading = options_.fading;
            record.interferer = interferer;
            record.interfererSnr2500_db = station.snr2500_db;
            settings.stations.push_back(station);
        }
    }

    // The gain follows the band, not the slot, so that the level does not
    // jump where a keying runs across a slot's edge.
    double loudest_db = -100.0;
    if (current_.band) {
        for (int k = 1; k <= beaconTotal; ++k) {
            // Taken at the slot's start and not at first, so a second stretch in the same slot and
            // band gets the same noise level.
            loudest_db =
                std::max(loudest_db,
                         beaconSnr2500_db(k, *current_.band, wrapDay(slotStart_s), options_.paths));
        }
        if (options_.interference) {
            // The top of the range the interferer's level is drawn from; the drawn level itself
            // would make the gain change with each draw.
            loudest_db = std::max(loudest_db, 3.0);
        }
    }
    // A tone's peak over the noise's rms. The level refers to 2500 Hz of noise while the noise
    // fills rate / 2, and a sine's power is half its peak squared. At 8000 Hz and 20 dB this is
    // the root of 2 * 0.625 * 100, about 11.2.
    const double peakPerNoise =
        std::sqrt(2.0 * 2500.0 / (rate / 2.0) * std::pow(10.0, loudest_db / 10.0));
    const double peak = options_.fading ? fadingSignalPeak : signalPeak;
    // Without fading, 20 dB gives 0.3 / 11.2, about 0.027. At 0 dB the quotient is about 0.27 and
    // the limit of 0.05 holds, as it does with no band, where loudest_db stays at -100.
    settings.noiseRms = std::min(quietNoiseRms, peak / peakPerNoise);

    SlotAudio audio = makeSlotAudio(settings);
    current_.samples = std::move(audio.samples);
    if (record.beacon) {
        // The front entry is the beacon's because its station was added before the interferer's;
        // that order has to stay.
        record.stepSnr2500_db = audio.stepSnr2500_db.front();
        // Stops at the first step that is too weak, so a later one that fading lifts again is not
        // counted.
        while (record.stepsAboveNoise < 4 &&
               record.stepSnr2500_db[static_cast<std::size_t>(record.stepsAboveNoise)] >=
                   stepAudible_db) {
            ++record.stepsAboveNoise;
        }
    }
    records.push_back(record);
}

// A field without a value gets a dash, so the others keep their columns whatever the record holds.
std::string audioLogLine(std::string_view stamp, const AudioSlotRecord& r) {
    std::string line(stamp);
    auto field = [&line](const std::string& text) {
        line += '\t';
        line += text;
    };
    field(clockText(r.slotStart_s));
    field(number(r.from_s, "%.3f"));
    field(std::to_string(r.firstSample));
    field(r.band ? std::to_string(*r.band) : "-");
    field(r.beacon ? std::to_string(*r.beacon) : "-");
    field(r.beacon ? networkCallsigns[*r.beacon - 1] : "-");
    field(r.beacon ? number(r.strength_steps, "%.1f") : "-");
    field(r.beacon ? number(r.snr2500_db, "%.1f") : "-");
    field(std::to_string(r.stepsAboveNoise));
    if (r.beacon) {
        std::string steps;
        for (std::size_t i = 0; i < 4; ++i) {
            steps += (i > 0 ? "," : "") + number(r.stepSnr2500_db[i], "%.1f");
        }
        field(steps);
    } else {
        field("-");
    }
    field(std::to_string(r.clockError_ms));
    field(r.beacon ? number(r.tone_hz, "%.0f") : "-");
    std::vector<std::string> notes;
    // One of these three at most, the first that applies; later notes are added to it, as in
    // OFF,FADING.
    if (r.poweredOff) {
        notes.emplace_back("OFF");
    } else if (!r.band) {
        notes.emplace_back("UNTUNED");
    } else if (!r.beacon) {
        notes.emplace_back("OUTSIDE PASSBAND");
    }
    if (r.pathClosed) {
        notes.emplace_back("CLOSED");
    }
    if (r.fading) {
        notes.emplace_back("FADING");
    }
    if (r.interferer) {
        notes.push_back("INTERFERENCE " + std::string(networkCallsigns[*r.interferer - 1]) + " " +
                        number(r.interfererSnr2500_db, "%.1f"));
    }
    std::string joined;
    for (const auto& n : notes) {
        joined += (joined.empty() ? "" : ",") + n;
    }
    field(joined.empty() ? "-" : joined);
    line += '\n';
    return line;
}

}  // namespace beacons::rigsim
