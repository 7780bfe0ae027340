#pragma once
// What the history views draw, taken out of the database's summaries: pure
// data, so the terminal and the picture draw the same thing and tests build
// it by hand.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "beaconview/audio_mark.h"
#include "beaconview/result_file.h"
#include "beaconview/station.h"
#include "history/history_reader.h"

namespace beacons::view {

struct TimeAxis {
    history::UtcTime origin;
    std::int64_t bucket_ms = 60'000;
    int buckets = 1;
    history::UtcTime end() const { return {origin.unix_ms + bucket_ms * buckets}; }
    history::UtcTime bucketStart(int bucket) const { return {origin.unix_ms + bucket_ms * bucket}; }
};

// Buckets of whole minutes, as few as cover [from, to) in at most `columns`.
TimeAxis fitAxis(history::UtcTime from, history::UtcTime to, int columns);

struct BeaconLine {
    std::string callsign;             // UTF-8
    std::string path;                 // pathText(), empty without a station
    std::vector<int> signal;          // per bucket: the strongest S, -1 for no reading
    std::vector<AudioSummary> audio;  // per bucket; empty summaries without audio
    bool hasAudio() const;
};

struct BandStrip {
    std::int64_t band_hz = 0;
    std::array<BeaconLine, beaconTotal> beacons;
};

struct HeatChart {
    TimeAxis axis;
    std::vector<BandStrip> bands;  // by frequency
    bool withPaths = false;
    bool withAudio = false;  // some slot of the chart had audio
};

// The latest rows name the beacons (a schedule may have changed callsigns).
HeatChart buildHeatChart(const TimeAxis& axis, const std::vector<history::HeatCell>& cells,
                         const std::vector<history::SlotRecord>& latest,
                         const std::optional<Station>& station,
                         const std::vector<history::AudioBucket>& audio = {});

struct BandSeries {
    std::int64_t band_hz = 0;
    std::vector<std::optional<double>> signal;  // per bucket: mean S
    std::vector<std::optional<double>> noise;   // per bucket: mean N
    std::vector<AudioSummary> audio;            // per bucket
    AudioSummary audioTotal;                    // the whole window's
};

struct BeaconChart {
    std::string callsign;
    std::string path;
    TimeAxis axis;
    std::vector<BandSeries> bands;
};

BeaconChart buildBeaconChart(const std::string& callsign, const TimeAxis& axis,
                             const std::vector<history::SeriesPoint>& points,
                             const std::optional<Station>& station,
                             const std::vector<history::AudioBucket>& audio = {});

struct MapBeacon {
    std::string callsign;
    geo::Path path;
    std::vector<std::optional<int>> latestSignal;  // per band of the chart
};

struct MapChart {
    Station station;
    std::vector<std::int64_t> bands_hz;
    std::vector<MapBeacon> beacons;     // every known site
    std::vector<std::string> unplaced;  // callsigns in the history without a known site
    std::optional<history::UtcTime> latestReading;
};

MapChart buildMapChart(const Station& station, const std::vector<history::SlotRecord>& latest);

// "14.100"
std::string bandText(std::int64_t band_hz);

}  // namespace beacons::view
