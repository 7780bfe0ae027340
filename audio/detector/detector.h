#pragma once
// Hears the scheduled beacon in a block of receiver audio: finds the CW tone
// in the passband, follows its envelope on the slot clock and correlates it
// with the keying of every beacon of the network, so that a strong station
// that is not the scheduled one is recognised as such. Pure: samples in,
// measurement out; no device and no clock.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace beacons::audio {

struct DetectorSettings {
    // The part of the audio passband searched for the tone.
    double lowestTone_hz = 300.0;
    double highestTone_hz = 2700.0;
    // The largest keying offset from the slot's ideal start that is looked for.
    double maxOffset_ms = 1500.0;
    // The largest tone drift that is followed, either way.
    double maxDrift_hz_per_s = 8.0;
    // Tones examined: the strongest ones, this far apart at least.
    int toneCandidates = 3;
    double toneSeparation_hz = 100.0;
    // A keying is taken as heard when its correlation with the tone's
    // envelope reaches minCorrelation and it explains the envelope better
    // than every other beacon's keying by minEvidence: the log of the ratio
    // of the envelope's variance that each leaves unexplained.
    double minCorrelation = 0.27;
    double minEvidence = 0.025;
    // Naming a different beacon takes a clearly keyed tone.
    double minIdentifyCorrelation = 0.5;
    // A power step stands above the noise when its S/N in 2.5 kHz, as
    // estimated from all the dashes and their known ratios, reaches this.
    double stepEdge2500_db = -26.25;
    // A dash is taken as not sent when its reading is this many times
    // likelier from noise alone than from the tone the other dashes predict.
    double stepAbsentOdds = 10.0;
};

struct SlotMeasurement {
    bool heard = false;
    // 0 to 1, above 0.5 when heard: how far the weaker of the two tests
    // (correlation, evidence over the best rival) is past its threshold.
    double confidence = 0.0;
    // The beacon (index into the callsign list) whose keying fits the best
    // tone, if one fits at all; the scheduled one when heard.
    std::optional<int> identifiedBeacon;
    // Another beacon's keying fits, and the scheduled one does not.
    bool wrongStation = false;
    // Of the 100 W part (callsign and first dash); set when heard.
    std::optional<double> snr2500_db;
    std::optional<double> snrDetector_db;
    double detectorBandwidth_hz = 0.0;
    // How many power steps, counted from 100 W down, stand above the noise.
    int stepsAboveNoise = 0;
    // The keying's start minus the slot's ideal start (later is positive).
    double offset_ms = 0.0;
    double tone_hz = 0.0;
    double drift_hz_per_s = 0.0;
    // The correlations that led to the decision.
    double scheduledCorrelation = 0.0;
    double bestOtherCorrelation = 0.0;
};

class Detector {
  public:
    // callsigns: the beacons of the network in schedule order (blank-filled
    // as stored is fine). sampleRate_hz: the rate of every block analysed.
    Detector(std::vector<std::string> callsigns, int sampleRate_hz, DetectorSettings settings = {});
    ~Detector();
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    // One slot's audio. firstSample_s is the time of samples[0] relative to
    // the slot's ideal start (negative when capture began before it);
    // scheduledBeacon indexes the callsign list. Not thread-safe: one
    // detector per thread.
    SlotMeasurement analyse(std::span<const float> samples, double firstSample_s,
                            int scheduledBeacon);
    SlotMeasurement analyse(std::span<const std::int16_t> samples, double firstSample_s,
                            int scheduledBeacon);

    int sampleRate_hz() const { return sampleRate_hz_; }
    double detectorBandwidth_hz() const;

  private:
    struct Impl;
    int sampleRate_hz_ = 0;
    std::unique_ptr<Impl> impl_;
};

}  // namespace beacons::audio
