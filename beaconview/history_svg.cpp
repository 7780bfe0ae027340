/*
 * Builds complete SVG documents as strings from prepared chart data: heat strips per band, S and N
 * curves for one beacon, and a map around the station. The canvas size is settled first, since
 * header() writes it before anything is drawn; the two history charts then step y down by the
 * amounts counted into that height. Small helpers return fragments for the renderers to append,
 * and later fragments paint over earlier ones. Beacons on the map are placed by
 * azimuthalEquidistant, whose unit circle is scaled to the drawn radius.
 */
#include "beaconview/history_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "beaconview/audio_mark.h"
#include "beaconview/grid_svg.h"
#include "beaconview/strength_scale.h"

namespace beacons::view {

namespace {

constexpr double stripWidth = 960;
constexpr double rowHeight = 12;
constexpr double labelWidth = 170;
// Top of the S and N plot's scale; larger values are drawn at the upper edge. The scale labels in
// renderBeaconSvg run to a literal 30 that has to follow it.
constexpr double maxSignal = 30;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string header(double width, double height) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) +
           " " + number(height) +
           "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11\">\n"
           "<rect x=\"0\" y=\"0\" width=\"" +
           number(width) + "\" height=\"" + number(height) + "\" fill=\"#ffffff\"/>\n";
}

// Escapes the content but not extra, which enters the tag as it stands and so must be well-formed
// attributes with a leading space. y is the baseline, not the top.
std::string text(double x, double y, const std::string& content, const std::string& extra = "") {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + extra + ">" +
           escapeXml(content) + "</text>\n";
}

std::string spanTitle(const TimeAxis& axis) {
    return history::formatMinute(axis.origin) + " to " + history::formatMinute(axis.end()) + " UTC";
}

// Time labels under a strip, at every 8th of its width.
std::string timeAxis(const TimeAxis& axis, double x0, double y) {
    std::string out;
    for (int i = 0; i <= 8; ++i) {
        const double x = x0 + stripWidth * i / 8;
        // Whole-number division picks the bucket at or before each eighth: of 96 buckets, i = 1
        // gives bucket 12. At i = 8 the index equals the bucket count, one past the last, so
        // bucketStart is asked for the strip's right edge.
        const int bucket = axis.buckets * i / 8;
        const std::string minute = history::formatMinute(axis.bucketStart(bucket));
        // Times of day repeat on long spans, so labels gain month and day, "12-24 04:56" in place
        // of "04:56". A span of exactly 36 hours keeps the short form.
        const bool long_span = axis.bucket_ms * axis.buckets > 36LL * 3'600'000;
        out += "<line x1=\"" + number(x) + "\" y1=\"" + number(y - 10) + "\" x2=\"" + number(x) +
               "\" y2=\"" + number(y - 6) + "\" stroke=\"#000000\"/>\n";
        out += text(x, y + 4, long_span ? minute.substr(5, 11) : minute.substr(11, 5),
                    " text-anchor=\"middle\" class=\"time\"");
    }
    return out;
}

std::string legend(double x, double y) {
    std::string out = text(x, y + 10, "S:");
    for (int level = 0; level < strengthLevels; ++level) {
        const LevelStyle& style = levelStyle(level);
        const double lx = x + 24 + level * 60;
        out += "<rect class=\"legend\" x=\"" + number(lx) + "\" y=\"" + number(y) +
               "\" width=\"14\" height=\"12\" fill=\"" + std::string(style.fill) + "\"/>\n";
        out += text(lx + 18, y + 10, std::string(style.legend));
    }
    return out;
}

// A mark along the bottom of a cell for what the audio said: heard, taller
// for more power steps; not heard, a low grey bar; another beacon, red.
std::string audioMark(const AudioSummary& a, const std::string& data, double x, double bottom,
                      double width) {
    if (!a.any()) {
        return "";
    }
    const char mark = audioCharacter(a);
    const bool heard = a.heard > 0;
    // Heard wins over the '!' mark in height and colour. Three steps make a bar 5 units high, '!'
    // gives 4 and other marks 1.5; it grows upwards because its y is bottom minus height.
    const double height = heard ? 2 + a.maxSteps : mark == '!' ? 4 : 1.5;
    const char* fill = heard ? "#000000" : mark == '!' ? "#d62828" : "#888888";
    return "<rect class=\"audio\"" + data + " data-mark=\"" + std::string(1, mark) +
           "\" data-heard=\"" + std::to_string(a.heard) + "\" data-measured=\"" +
           std::to_string(a.measured) + "\" x=\"" + number(x) + "\" y=\"" +
           number(bottom - height) + "\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" fill=\"" + fill + "\"/>\n";
}

std::string audioLegendText(double x, double y) {
    return text(x, y + 10,
                std::string(audioLegend) +
                    " (a bar along the cell's foot: black heard, taller for more "
                    "steps; grey not heard; red another beacon)");
}

}  // namespace

std::string renderHeatSvg(const HeatChart& chart) {
    // Has to equal what the loop below adds to y for one band: 18 for the title, the beacon rows,
    // and 30 for the time axis. With 18 beacons that is 18 + 216 + 30 = 264. Change both together,
    // or the height no longer fits the content.
    const double bandHeight = 18 + beaconTotal * rowHeight + 30;
    const double width = labelWidth + stripWidth + 20;
    const double height =
        40 + bandHeight * static_cast<double>(chart.bands.size()) + 40 + (chart.withAudio ? 16 : 0);
    const double cellWidth = stripWidth / chart.axis.buckets;
    std::string svg = header(width, height);
    svg += text(10, 20, "Beacon history " + spanTitle(chart.axis), " font-size=\"14\"");
    double y = 40;
    for (const BandStrip& strip : chart.bands) {
        const std::string band = std::to_string(strip.band_hz);
        svg += "<g class=\"band\" data-band=\"" + band + "\">\n";
        svg += text(10, y + 12, bandText(strip.band_hz) + " MHz", " font-weight=\"bold\"");
        y += 18;
        for (std::size_t k = 0; k < beaconTotal; ++k) {
            const BeaconLine& line = strip.beacons[k];
            svg += text(10, y + rowHeight - 2, line.callsign + line.path);
            // The backdrop covers the whole row, so buckets skipped below still show as light
            // grey.
            svg += "<rect x=\"" + number(labelWidth) + "\" y=\"" + number(y) + "\" width=\"" +
                   number(stripWidth) + "\" height=\"" + number(rowHeight) +
                   "\" fill=\"#f4f4f4\"/>\n";
            for (std::size_t b = 0; b < line.signal.size(); ++b) {
                // Negative means no reading; an S of 0 is a reading and gets its cell.
                if (line.signal[b] < 0) {
                    continue;
                }
                svg += "<rect class=\"cell\" data-band=\"" + band + "\" data-beacon=\"" +
                       std::to_string(k + 1) + "\" data-bucket=\"" + std::to_string(b) +
                       "\" data-s=\"" + std::to_string(line.signal[b]) + "\" x=\"" +
                       number(labelWidth + cellWidth * static_cast<double>(b)) + "\" y=\"" +
                       number(y) + "\" width=\"" + number(cellWidth) + "\" height=\"" +
                       number(rowHeight) + "\" fill=\"" +
                       std::string(levelStyle(strengthLevel(line.signal[b])).fill) + "\"/>\n";
            }
            // Audio follows all of the row's cells because later SVG elements paint on top. It
            // does not depend on the bucket having a signal cell.
            for (std::size_t b = 0; b < line.audio.size(); ++b) {
                svg += audioMark(
                    line.audio[b],
                    " data-band=\"" + band + "\" data-beacon=\"" + std::to_string(k + 1) +
                        "\" data-bucket=\"" + std::to_string(b) + "\"",
                    labelWidth + cellWidth * static_cast<double>(b), y + rowHeight, cellWidth);
            }
            y += rowHeight;
        }
        // y is now the foot of the last row. With 14 added, the ticks run from 4 to 8 below it and
        // the labels' baseline lies 18 below, inside the 30 skipped next.
        svg += timeAxis(chart.axis, labelWidth, y + 14);
        svg += "</g>\n";
        y += 30;
    }
    svg += legend(labelWidth, y + 4);
    if (chart.withAudio) {
        svg += audioLegendText(labelWidth, y + 20);
    }
    return svg + "</svg>\n";
}

std::string renderBeaconSvg(const BeaconChart& chart) {
    constexpr double panelHeight = 120;
    constexpr double plotHeight = 90;
    const double width = labelWidth + stripWidth + 20;
    // Each band takes 120 + 24 = 144 units, the same step as at the foot of the loop; the last 30
    // hold the key.
    const double height = 40 + (panelHeight + 24) * static_cast<double>(chart.bands.size()) + 30;
    const double step = stripWidth / chart.axis.buckets;
    std::string svg = header(width, height);
    svg += text(10, 20, chart.callsign + chart.path + "  " + spanTitle(chart.axis),
                " font-size=\"14\"");
    double y = 40;
    for (const BandSeries& series : chart.bands) {
        const std::string band = std::to_string(series.band_hz);
        svg += "<g class=\"band\" data-band=\"" + band + "\">\n";
        svg += text(10, y + 12, bandText(series.band_hz) + " MHz", " font-weight=\"bold\"");
        const double top = y + 6;
        svg += "<rect x=\"" + number(labelWidth) + "\" y=\"" + number(top) + "\" width=\"" +
               number(stripWidth) + "\" height=\"" + number(plotHeight) +
               "\" fill=\"none\" stroke=\"#888888\"/>\n";
        for (int s = 0; s <= 30; s += 10) {
            svg += text(labelWidth - 6, top + plotHeight - plotHeight * s / maxSignal + 4,
                        std::to_string(s), " text-anchor=\"end\"");
        }
        // Both tuples need the same type for this list to compile. The colours appear again in the
        // key after the loop and have to match it.
        for (const auto& [kind, values, colour] : {std::tuple{"signal", &series.signal, "#d62828"},
                                                   std::tuple{"noise", &series.noise, "#1f3a93"}}) {
            std::string points;
            for (std::size_t b = 0; b < values->size(); ++b) {
                // An empty bucket adds no point, so the line runs straight from the reading before
                // the gap to the one after it.
                if (!(*values)[b]) {
                    continue;
                }
                // Clamping keeps outliers inside the frame. A value of 15 lands 45 units above the
                // plot's foot, and the half bucket added to x puts it over the middle of its time.
                const double v = std::clamp(*(*values)[b], 0.0, maxSignal);
                points += number(labelWidth + step * (static_cast<double>(b) + 0.5)) + "," +
                          number(top + plotHeight - plotHeight * v / maxSignal) + " ";
            }
            if (!points.empty()) {
                points.pop_back();
            }
            // Written even when there are no points, so each band has both a signal and a noise
            // element.
            svg += "<polyline class=\"" + std::string(kind) + "\" data-band=\"" + band +
                   "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" +
                   points + "\"/>\n";
        }
        for (std::size_t b = 0; b < series.audio.size(); ++b) {
            // At least one unit wide, so marks stay visible when more than 960 buckets push the
            // step below 1.
            svg += audioMark(
                series.audio[b],
                " data-band=\"" + band + "\" data-bucket=\"" + std::to_string(b) + "\"",
                labelWidth + step * static_cast<double>(b), top + plotHeight, std::max(step, 1.0));
        }
        if (series.audioTotal.any()) {
            svg += text(labelWidth + stripWidth, y + 12, audioTotalText(series.audioTotal),
                        " text-anchor=\"end\" class=\"audio-total\"");
        }
        svg += timeAxis(chart.axis, labelWidth, top + plotHeight + 16);
        svg += "</g>\n";
        y += panelHeight + 24;
    }
    svg += "<line x1=\"" + number(labelWidth) + "\" y1=\"" + number(y + 6) + "\" x2=\"" +
           number(labelWidth + 20) + "\" y2=\"" + number(y + 6) +
           "\" stroke=\"#d62828\" stroke-width=\"2\"/>\n" + text(labelWidth + 24, y + 10, "S");
    svg += "<line x1=\"" + number(labelWidth + 60) + "\" y1=\"" + number(y + 6) + "\" x2=\"" +
           number(labelWidth + 80) + "\" y2=\"" + number(y + 6) +
           "\" stroke=\"#1f3a93\" stroke-width=\"2\"/>\n" + text(labelWidth + 84, y + 10, "N");
    if (std::any_of(chart.bands.begin(), chart.bands.end(),
                    [](const BandSeries& s) { return s.audioTotal.any(); })) {
        svg += audioLegendText(labelWidth + 120, y);
    }
    return svg + "</svg>\n";
}

// The radius is the distance as a share of half the Earth's circumference, capped at 1 so that a
// slightly longer path stays on the rim. Bearings run clockwise from north and SVG's y grows
// downwards, hence sine for x and minus cosine for y. A quarter of the way round the globe at
// bearing 90 gives the point (0.5, 0).
MapPoint azimuthalEquidistant(const geo::Path& path) {
    const double r = std::min(path.distance_km / (std::numbers::pi * geo::earthRadius_km), 1.0);
    const double a = path.bearing_deg * std::numbers::pi / 180.0;
    return {r * std::sin(a), -r * std::cos(a)};
}

std::string renderMapSvg(const MapChart& chart) {
    constexpr double size = 820;
    constexpr double centre = 410;
    constexpr double radius = 360;
    // A radius of 360 around 410 leaves 50 units outside the circle for bearings and letters. The
    // 60 added to the height hold the band list, the unplaced beacons and the legend.
    std::string svg = header(size, size + 60);
    svg += text(10, 20,
                "Beacons from " + chart.station.locator +
                    (chart.latestReading ? ", latest readings to " +
                                               history::formatMinute(*chart.latestReading) + " UTC"
                                         : std::string(", no readings yet")),
                " font-size=\"14\"");
    // Distance rings every 5000 km; the outer circle is the antipode.
    svg += "<g class=\"rings\" fill=\"none\" stroke=\"#bbbbbb\">\n";
    for (int km = 5000; km <= 20000; km += 5000) {
        // Uses the same scale as azimuthalEquidistant, so rings and beacons agree. 5000 km is
        // about a quarter of the way to the antipode and so lies near 90 units.
        const double r = radius * km / (std::numbers::pi * geo::earthRadius_km);
        svg += "<circle cx=\"" + number(centre) + "\" cy=\"" + number(centre) + "\" r=\"" +
               number(r) + "\"/>\n";
        // The group sets no fill and a grey stroke, which the text would inherit as outlined
        // letters, so both are overridden.
        svg += text(centre + 3, centre - r - 2, std::to_string(km) + " km",
                    " fill=\"#777777\" stroke=\"none\"");
    }
    svg += "<circle cx=\"" + number(centre) + "\" cy=\"" + number(centre) + "\" r=\"" +
           number(radius) + "\" stroke=\"#000000\"/>\n</g>\n";
    // The compass rose: a tick every 10 degrees, lines every 30, the four points.
    svg += "<g class=\"compass\" stroke=\"#000000\">\n";
    for (int deg = 0; deg < 360; deg += 10) {
        const double a = deg * std::numbers::pi / 180.0;
        // Multiples of 90 start at the centre and form a full cross; other multiples of 30 get a
        // tick 4% of the radius long, the rest 2%.
        const double inner = deg % 30 == 0 ? (deg % 90 == 0 ? 0 : radius * 0.96) : radius * 0.98;
        svg += "<line x1=\"" + number(centre + inner * std::sin(a)) + "\" y1=\"" +
               number(centre - inner * std::cos(a)) + "\" x2=\"" +
               number(centre + radius * std::sin(a)) + "\" y2=\"" +
               number(centre - radius * std::cos(a)) + "\" stroke-width=\"" +
               (deg % 90 == 0 ? "0.6" : "0.4") + "\" stroke=\"" +
               (deg % 90 == 0 ? "#999999" : "#000000") + "\"/>\n";
        if (deg % 30 == 0 && deg % 90 != 0) {
            svg +=
                text(centre + (radius + 14) * std::sin(a), centre - (radius + 14) * std::cos(a) + 4,
                     std::to_string(deg), " text-anchor=\"middle\" stroke=\"none\"");
        }
    }
    for (const auto& [label, deg] : {std::pair{"N", 0}, {"E", 90}, {"S", 180}, {"W", 270}}) {
        const double a = deg * std::numbers::pi / 180.0;
        svg += text(centre + (radius + 16) * std::sin(a), centre - (radius + 16) * std::cos(a) + 6,
                    label,
                    " class=\"point\" text-anchor=\"middle\" font-size=\"16\" font-weight=\"bold\" "
                    "stroke=\"none\"");
    }
    svg += "</g>\n";
    svg += "<circle class=\"station\" cx=\"" + number(centre) + "\" cy=\"" + number(centre) +
           "\" r=\"4\" fill=\"#000000\"/>\n";
    const double readingSize = 7;
    for (const MapBeacon& beacon : chart.beacons) {
        const MapPoint p = azimuthalEquidistant(beacon.path);
        const double x = centre + radius * p.x;
        const double y = centre + radius * p.y;
        svg += "<g class=\"beacon\" data-callsign=\"" + escapeXml(beacon.callsign) +
               "\" data-bearing=\"" + number(beacon.path.bearing_deg) + "\" data-distance=\"" +
               number(beacon.path.distance_km) + "\">\n";
        svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) +
               "\" r=\"2.5\" fill=\"#000000\"/>\n";
        // Centres the row of squares under the dot: five bands are 35 units wide, so it starts
        // 17.5 left of x.
        const double left = x - readingSize * static_cast<double>(beacon.latestSignal.size()) / 2;
        for (std::size_t b = 0; b < beacon.latestSignal.size(); ++b) {
            // latestSignal runs parallel to bands_hz and must not be longer, since b indexes both.
            // A band without a reading keeps its place as a white square without data-s, so
            // positions still match the list under the map.
            const std::optional<int>& s = beacon.latestSignal[b];
            svg += "<rect class=\"reading\" data-band=\"" + std::to_string(chart.bands_hz[b]) +
                   "\"" + (s ? " data-s=\"" + std::to_string(*s) + "\"" : std::string()) + " x=\"" +
                   number(left + readingSize * static_cast<double>(b)) + "\" y=\"" + number(y + 4) +
                   "\" width=\"" + number(readingSize) + "\" height=\"" + number(readingSize) +
                   "\" fill=\"" +
                   (s ? std::string(levelStyle(strengthLevel(*s)).fill) : "#ffffff") +
                   "\" stroke=\"#555555\" stroke-width=\"0.5\"/>\n";
        }
        svg += text(x + 5, y - 3, beacon.callsign);
        svg += "</g>\n";
    }
    std::string bands = "Squares under each beacon, left to right:";
    for (std::int64_t band : chart.bands_hz) {
        bands += " " + bandText(band);
    }
    svg += text(10, size + 10, chart.bands_hz.empty() ? "No readings yet." : bands + " MHz");
    if (!chart.unplaced.empty()) {
        std::string names = "No known site for:";
        for (const std::string& call : chart.unplaced) {
            names += " " + call;
        }
        svg += text(10, size + 26, names);
    }
    svg += legend(10, size + 36);
    return svg + "</svg>\n";
}

}  // namespace beacons::view
