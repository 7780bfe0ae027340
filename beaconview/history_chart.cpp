/*
 * Turns rows summarised from the history database into plain structures that the text and picture
 * renderers can draw. fitAxis comes first, because its bucket length and origin are what the rows
 * must be grouped by. The heat and beacon builders then collect the bands present, lay out empty
 * buckets for each, and drop every row into its place by band and bucket number. The map builder
 * needs no axis: it starts from the list of known sites and attaches the latest readings to them.
 */
#include "beaconview/history_chart.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "geo/beacon_positions.h"

namespace beacons::view {

namespace {

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t day_ms = 86'400'000;

// The set removes duplicates and sorts, so charts list their bands by rising frequency. Builders
// that look up a band of the same rows later can count on finding it.
std::vector<std::int64_t> bandsOf(const auto& rows) {
    std::set<std::int64_t> bands;
    for (const auto& row : rows) {
        bands.insert(row.band_hz);
    }
    return {bands.begin(), bands.end()};
}

std::string upper(std::string text) {
    for (char& c : text) {
        // toupper is undefined for negative values, which a plain char can hold for bytes from
        // 0x80 up, hence the cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

// Whole MHz, then the kHz padded to three digits: 14100000 gives "14.100". Anything below 1 kHz is
// cut off, not rounded.
std::string bandText(std::int64_t band_hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(band_hz / 1'000'000),
                  static_cast<long long>(band_hz / 1000 % 1000));
    return text;
}

// Tries the steps from fine to coarse and takes the first that fits. From 10:07 to 11:07 in 10
// columns, 5-minute steps need 13 buckets from 10:05, but 10-minute steps need 7 from 10:00, so
// the axis runs from 10:00 to 11:10.
TimeAxis fitAxis(history::UtcTime from, history::UtcTime to, int columns) {
    // Steps a reader can count in, each a whole divisor of the next larger unit.
    static constexpr std::int64_t niceSteps_min[] = {1,    2,    5,    10,    15,    20,    30,
                                                     60,   120,  180,  240,   360,   480,   720,
                                                     1440, 2880, 4320, 10080, 20160, 40320, 80640};
    columns = std::max(columns, 1);
    // Used by the fallback below the loop only; the minimum of one minute keeps an empty or
    // reversed range from giving a zero or negative length.
    const std::int64_t span_ms = std::max<std::int64_t>(to.unix_ms - from.unix_ms, minute_ms);
    std::int64_t bucket_ms = 0;
    history::UtcTime origin{};
    int buckets = 0;
    for (std::int64_t step : niceSteps_min) {
        bucket_ms = step * minute_ms;
        // Rounds down to a multiple of the step counted from the Unix epoch, so bucket edges fall
        // on round clock times. The second modulo keeps the remainder positive before 1970: minute
        // -1 with a step of 5 gives remainder 4 and origin -5.
        origin = {from.unix_ms - ((from.unix_ms % bucket_ms) + bucket_ms) % bucket_ms};
        // Rounds up, so a partly filled last bucket still counts.
        buckets = static_cast<int>((to.unix_ms - origin.unix_ms + bucket_ms - 1) / bucket_ms);
        if (buckets <= columns) {
            return {origin, bucket_ms, std::max(buckets, 1)};
        }
    }
    // Longer than the table reaches: plain division, in whole days.
    bucket_ms = (span_ms / columns + 1 + day_ms - 1) / day_ms * day_ms;
    // Aligned to a UTC midnight, not to a multiple of the bucket as in the loop.
    origin = {from.unix_ms - ((from.unix_ms % day_ms) + day_ms) % day_ms};
    buckets = static_cast<int>((to.unix_ms - origin.unix_ms + bucket_ms - 1) / bucket_ms);
    return {origin, bucket_ms, std::clamp(buckets, 1, columns)};
}

bool BeaconLine::hasAudio() const {
    return std::any_of(audio.begin(), audio.end(), [](const AudioSummary& a) { return a.any(); });
}

HeatChart buildHeatChart(const TimeAxis& axis, const std::vector<history::HeatCell>& cells,
                         const std::vector<history::SlotRecord>& latest,
                         const std::optional<Station>& station,
                         const std::vector<history::AudioBucket>& audio) {
    // The number of buckets sizes every vector here and bounds every index, so the cells and audio
    // must have been grouped with this same axis.
    HeatChart chart;
    chart.axis = axis;
    chart.withPaths = station.has_value();
    std::array<std::string, beaconTotal> names;
    for (std::size_t k = 0; k < beaconTotal; ++k) {
        names[k] = "#" + std::to_string(k + 1);
    }
    for (const history::SlotRecord& row : latest) {
        if (row.beacon >= 1 && row.beacon <= static_cast<int>(beaconTotal)) {
            // Beacon numbers count from 1, the array from 0. If a beacon has several rows, the
            // last one in the list names it.
            names[static_cast<std::size_t>(row.beacon - 1)] = row.callsign;
        }
    }
    // Bands come from the cells alone, before any range check, so a band whose cells are all
    // skipped below still gets an empty strip.
    for (std::int64_t band : bandsOf(cells)) {
        BandStrip strip;
        strip.band_hz = band;
        for (std::size_t k = 0; k < beaconTotal; ++k) {
            strip.beacons[k].callsign = names[k];
            if (station) {
                strip.beacons[k].path = pathText(pathToBeacon(*station, names[k]));
            }
            strip.beacons[k].signal.assign(static_cast<std::size_t>(axis.buckets), -1);
            strip.beacons[k].audio.resize(static_cast<std::size_t>(axis.buckets));
        }
        chart.bands.push_back(std::move(strip));
    }
    for (const history::HeatCell& cell : cells) {
        if (cell.beacon < 1 || cell.beacon > static_cast<int>(beaconTotal) || cell.bucket < 0 ||
            cell.bucket >= axis.buckets) {
            continue;
        }
        // No check for the end is needed: the strips were made from the bands of these same cells.
        auto strip = std::find_if(chart.bands.begin(), chart.bands.end(),
                                  [&](const BandStrip& s) { return s.band_hz == cell.band_hz; });
        strip->beacons[static_cast<std::size_t>(cell.beacon - 1)]
            .signal[static_cast<std::size_t>(cell.bucket)] = cell.maxSignal;
    }
    // Rows without a measurement are left out, so they cannot switch on withAudio.
    for (const history::AudioBucket& a : audio) {
        if (a.beacon < 1 || a.beacon > static_cast<int>(beaconTotal) || a.bucket < 0 ||
            a.bucket >= axis.buckets || a.measured <= 0) {
            continue;
        }
        auto strip = std::find_if(chart.bands.begin(), chart.bands.end(),
                                  [&](const BandStrip& s) { return s.band_hz == a.band_hz; });
        // Audio may name a band that has no cell, and such a row has no strip to go to.
        if (strip == chart.bands.end()) {
            continue;
        }
        merge(strip->beacons[static_cast<std::size_t>(a.beacon - 1)]
                  .audio[static_cast<std::size_t>(a.bucket)],
              summaryOf(a));
        chart.withAudio = true;
    }
    return chart;
}

// Works like the heat chart, but with one series per band for a single callsign, and with buckets
// that stay empty optionals where there is no reading.
BeaconChart buildBeaconChart(const std::string& callsign, const TimeAxis& axis,
                             const std::vector<history::SeriesPoint>& points,
                             const std::optional<Station>& station,
                             const std::vector<history::AudioBucket>& audio) {
    BeaconChart chart;
    chart.callsign = upper(callsign);
    chart.axis = axis;
    if (station) {
        // Looked up with the callsign as it was passed in, not the upper-case copy kept for
        // display.
        chart.path = pathText(pathToBeacon(*station, callsign));
    }
    for (std::int64_t band : bandsOf(points)) {
        BandSeries series;
        series.band_hz = band;
        series.signal.resize(static_cast<std::size_t>(axis.buckets));
        series.noise.resize(static_cast<std::size_t>(axis.buckets));
        series.audio.resize(static_cast<std::size_t>(axis.buckets));
        chart.bands.push_back(std::move(series));
    }
    for (const history::SeriesPoint& p : points) {
        if (p.bucket < 0 || p.bucket >= axis.buckets) {
            continue;
        }
        auto series = std::find_if(chart.bands.begin(), chart.bands.end(),
                                   [&](const BandSeries& s) { return s.band_hz == p.band_hz; });
        series->signal[static_cast<std::size_t>(p.bucket)] = p.signal;
        series->noise[static_cast<std::size_t>(p.bucket)] = p.noise;
    }
    // The same callsign may have had more than one place in the schedule:
    // its buckets are summed up over all of them.
    for (const history::AudioBucket& a : audio) {
        if (a.bucket < 0 || a.bucket >= axis.buckets || a.measured <= 0) {
            continue;
        }
        auto series = std::find_if(chart.bands.begin(), chart.bands.end(),
                                   [&](const BandSeries& s) { return s.band_hz == a.band_hz; });
        if (series == chart.bands.end()) {
            continue;
        }
        merge(series->audio[static_cast<std::size_t>(a.bucket)], summaryOf(a));
        // The total takes the same rows as the buckets, so audio outside the axis or on a band
        // without signal points is not in it.
        merge(series->audioTotal, summaryOf(a));
    }
    return chart;
}

// Every known site gets an entry even without a reading; its latestSignal then holds only empty
// values, one per band.
MapChart buildMapChart(const Station& station, const std::vector<history::SlotRecord>& latest) {
    MapChart chart;
    chart.station = station;
    chart.bands_hz = bandsOf(latest);
    for (const geo::BeaconSite& site : geo::beaconSites()) {
        MapBeacon beacon;
        beacon.callsign = site.callsign;
        beacon.path = geo::greatCircle(station.position, site.position);
        beacon.latestSignal.resize(chart.bands_hz.size());
        chart.beacons.push_back(std::move(beacon));
    }
    std::set<std::string> unplaced;
    for (const history::SlotRecord& row : latest) {
        // Taken over all rows, including those whose callsign has no known site.
        if (!chart.latestReading || chart.latestReading->unix_ms < row.reading.unix_ms) {
            chart.latestReading = row.reading;
        }
        // Sites are compared with the upper-case form, so their callsigns must be stored in upper
        // case to match.
        const std::string call = upper(row.callsign);
        auto beacon = std::find_if(chart.beacons.begin(), chart.beacons.end(),
                                   [&](const MapBeacon& b) { return b.callsign == call; });
        if (beacon == chart.beacons.end()) {
            // Kept in the spelling of the row; the set makes each spelling appear once and in
            // sorted order.
            unplaced.insert(row.callsign);
            continue;
        }
        // The band is always found, since bands_hz was built from these rows. Its position is the
        // index into latestSignal: with 14.100 and 18.110 MHz, the latter gives 1.
        const auto band = std::find(chart.bands_hz.begin(), chart.bands_hz.end(), row.band_hz);
        beacon->latestSignal[static_cast<std::size_t>(band - chart.bands_hz.begin())] = row.signal;
    }
    chart.unplaced.assign(unplaced.begin(), unplaced.end());
    return chart;
}

}  // namespace beacons::view
