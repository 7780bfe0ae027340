#pragma once
// The receiver audio of one beacon slot, as the transceiver would hear it:
// each station's true keying (callsign in Morse at 22 words per minute at
// 100 W, then dashes of one second at 100, 10, 1 and 0.1 W) at a given
// strength, with band noise, slow Rayleigh fading, a tone offset and drift,
// and a keying offset that stands for a station clock error. Written apart
// from the scanner's detector on purpose, Morse table included, so a fault
// in one cannot hide by being on both ends.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace beacons::rigsim {

struct AudioStation {
    std::string callsign;
    // Of the 100 W part, against the noise in 2.5 kHz.
    double snr2500_db = 0.0;
    // The tone at the slot's middle, and its drift over the slot.
    double tone_hz = 800.0;
    double driftPerSlot_hz = 0.0;
    // The keying starts this much after the slot's ideal start.
    double keyingOffset_ms = 0.0;
    bool fading = false;
    // Which of the four dashes (100 W first) go on the air: a transmitter
    // that drops its weakest steps, or a dash lost some other way.
    std::array<bool, 4> dashesSent{true, true, true, true};
};

struct SlotAudioSettings {
    int sampleRate_hz = 8000;
    // The first sample's time relative to the slot's ideal start, and the
    // length of the block.
    double start_s = 0.0;
    double length_s = 10.0;
    // RMS of the band noise (white up to half the sample rate), full scale 1.
    double noiseRms = 0.05;
    // Off: the stations alone, still at their strength against noiseRms.
    bool addNoise = true;
    // Doppler spread of the fading: the signal's strength changes over a
    // few seconds.
    double fadingSpread_hz = 0.2;
    std::vector<AudioStation> stations;
    std::uint64_t seed = 1;
};

struct SlotAudio {
    std::vector<float> samples;
    // Per station: each power step's S/N in 2.5 kHz as sent (fading
    // included); minus infinity for a dash not sent.
    std::vector<std::array<double, 4>> stepSnr2500_db;
};

SlotAudio makeSlotAudio(const SlotAudioSettings& settings);

// Signed 16-bit samples: full scale 1 maps to 32767, anything beyond clips.
std::vector<std::int16_t> toPcm16(std::span<const float> samples, double gain = 1.0);

// The key-down stretches of a beacon, as (start, end) in seconds from the
// slot's ideal start, with their power in watts.
struct KeyedStretch {
    double from_s = 0.0;
    double to_s = 0.0;
    double watts = 0.0;
};
std::vector<KeyedStretch> beaconTransmission(const std::string& callsign);

}  // namespace beacons::rigsim
