/*
 * Lays out the history charts as monospaced text, one character per time bucket. Each row is a
 * label of fixed width followed by its strip, and audio and axis rows start at the same indent, so
 * heatLabelColumns has to agree with the prefixes the renderers build. Signals pass through
 * strengthLevel to a level, then through cell to a character, coloured on request. Level -1 stands
 * for no reading throughout.
 */
#include "beaconview/history_text.h"

#include <algorithm>
#include <cmath>

#include "beaconview/strength_scale.h"

namespace beacons::view {

namespace {

constexpr std::size_t callsignColumns = 8;
constexpr std::size_t lineColumns = 79;
constexpr int labelSpacing = 12;  // a time label every this many columns

// Each coloured cell carries its own reset, so colour cannot run into the labels or the next line.
// Blanks get no escape codes.
std::string cell(int level, Colour colour) {
    const std::string c(1, levelCharacter(level));
    if (colour == Colour::Plain || level < 0) {
        return c;
    }
    return "\x1b[" + std::string(levelStyle(level).sgr) + "m" + c + "\x1b[0m";
}

std::string timeLabel(const TimeAxis& axis, int bucket) {
    const std::string minute =
        history::formatMinute(axis.bucketStart(bucket));  // "2026-12-24 04:56"
    const bool long_span = axis.bucket_ms * axis.buckets > 36LL * 3'600'000;
    return long_span ? minute.substr(5, 5) : minute.substr(11, 5);
}

// Tick marks and labels under a strip that starts after `indent` columns.
std::string axisRows(const TimeAxis& axis, std::size_t indent) {
    std::string ticks(indent, ' ');
    std::string labels(indent, ' ');
    for (int b = 0; b < axis.buckets; ++b) {
        // A label is five characters wide, so a mark needs five columns left. With 64 buckets the
        // last mark is at 48, because 60 + 5 passes the end.
        const bool mark = b % labelSpacing == 0 && b + 5 <= axis.buckets;
        ticks += mark ? '|' : ' ';
        // A label runs ahead of b, so padding waits until the row is behind again: after the label
        // at column 0, the next blank is added at b = 5.
        if (mark) {
            labels += timeLabel(axis, b);
        } else if (labels.size() < indent + static_cast<std::size_t>(b) + 1) {
            labels += ' ';
        }
    }
    while (!labels.empty() && labels.back() == ' ') {
        labels.pop_back();
    }
    while (!ticks.empty() && ticks.back() == ' ') {
        ticks.pop_back();
    }
    return ticks + "\n" + labels + "\n";
}

std::string spanLine(const TimeAxis& axis) {
    const std::int64_t minutes = axis.bucket_ms / 60'000;
    // The largest unit that divides evenly is used: 120 minutes read "2 h", but 90 stay "90 min".
    const std::string step = minutes % 1440 == 0 ? std::to_string(minutes / 1440) + " d"
                             : minutes % 60 == 0 ? std::to_string(minutes / 60) + " h"
                                                 : std::to_string(minutes) + " min";
    return history::formatMinute(axis.origin) + " to " + history::formatMinute(axis.end()) +
           " UTC, " + step + " a column";
}

std::string legend(Colour colour) {
    std::string row = " S scale:";
    for (int level = -1; level < strengthLevels; ++level) {
        row += "  " + cell(level, colour) + " ";
        row += level < 0 ? std::string("none") : std::string(levelStyle(level).legend);
    }
    return row + "\n";
}

// A row of audio marks under a strip, one per column; trailing blanks kept,
// as in the strip above it.
std::string audioRow(const std::vector<AudioSummary>& audio, std::size_t indent,
                     std::string_view label = "") {
    std::string row = " " + fitColumns(label, callsignColumns);
    // Fills the space a path takes in the rows above. The prefix is 9 characters and indent at
    // least 10, so nothing is cut.
    row.resize(indent, ' ');
    for (const AudioSummary& a : audio) {
        row += audioCharacter(a);
    }
    return row + "\n";
}

// The window's audio in a line, in two where it would pass 80 columns.
std::string audioTotalRows(const AudioSummary& total) {
    std::string line = " " + audioTotalText(total);
    // Splits at the last "; " only, and drops those two characters at the break. Without one, a
    // long line stays whole.
    const std::size_t cut = line.rfind("; ");
    if (line.size() > lineColumns && cut != std::string::npos) {
        line = line.substr(0, cut) + "\n " + line.substr(cut + 2);
    }
    return line + "\n";
}

int levelOfMean(const std::optional<double>& value) {
    if (!value) {
        return -1;
    }
    return strengthLevel(static_cast<int>(std::lround(*value)));
}

}  // namespace

// One leading blank, the callsign, the path if shown, and one blank before the strip: 10 columns
// without paths. renderHeatText builds its rows in this order, so change both together.
std::size_t heatLabelColumns(bool withPaths) {
    return 1 + callsignColumns + (withPaths ? pathColumns : 0) + 1;
}

char levelCharacter(int level) {
    static constexpr char characters[] = ".:-=+#";
    if (level < 0) {
        return ' ';
    }
    // Levels past the top share the last character. The table needs at least strengthLevels
    // characters.
    return characters[level >= strengthLevels ? strengthLevels - 1 : level];
}

std::string fitColumns(std::string_view utf8, std::size_t width) {
    std::string out;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // UTF-8 continuation bytes are copied but not counted, and the cut waits for the next
        // leading byte, so a character is never split. A two-byte letter fitted to 3 gives 4
        // bytes: the letter and two blanks.
        const bool continuation = (byte & 0xC0) == 0x80;
        if (!continuation) {
            if (columns == width) {
                break;
            }
            ++columns;
        }
        // Replacing control bytes keeps line breaks and escape sequences in the data from
        // upsetting the terminal.
        out += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
    }
    out.append(width - columns, ' ');
    return out;
}

std::string renderHeatText(const HeatChart& chart, Colour colour) {
    const std::size_t indent = heatLabelColumns(chart.withPaths);
    std::string text = " Beacon history " + spanLine(chart.axis) + "\n";
    if (chart.bands.empty()) {
        return text + "\n No readings in this time.\n";
    }
    for (const BandStrip& strip : chart.bands) {
        text += "\n " + bandText(strip.band_hz) + " MHz\n";
        for (const BeaconLine& line : strip.beacons) {
            text += " " + fitColumns(line.callsign, callsignColumns);
            if (chart.withPaths) {
                text += line.path;
            }
            text += " ";
            for (int signal : line.signal) {
                text += cell(signal < 0 ? -1 : strengthLevel(signal), colour);
            }
            text += "\n";
            if (line.hasAudio()) {
                text += audioRow(line.audio, indent, "  audio");
            }
        }
        text += axisRows(chart.axis, indent);
    }
    text += "\n" + legend(colour) + " Each column: the strongest S of the beacon in its time.\n";
    if (chart.withAudio) {
        text += " " + std::string(audioLegend) + "\n";
    }
    return text;
}

std::string renderBeaconText(const BeaconChart& chart, Colour colour) {
    std::string text = " " + fitColumns(chart.callsign, callsignColumns);
    if (!chart.path.empty()) {
        text += chart.path;
    }
    text += "  " + spanLine(chart.axis) + "\n";
    if (chart.bands.empty()) {
        return text + "\n No readings of " + fitColumns(chart.callsign, callsignColumns) +
               "in this time.\n";
    }
    const std::size_t indent = heatLabelColumns(false);
    for (const BandSeries& series : chart.bands) {
        text += "\n " + bandText(series.band_hz) + " MHz\n";
        text += " " + fitColumns("S", callsignColumns) + " ";
        for (const std::optional<double>& s : series.signal) {
            text += cell(levelOfMean(s), colour);
        }
        text += "\n " + fitColumns("N", callsignColumns) + " ";
        for (const std::optional<double>& n : series.noise) {
            text += cell(levelOfMean(n), colour);
        }
        text += "\n";
        if (series.audioTotal.any()) {
            text += audioRow(series.audio, indent, "audio") + audioTotalRows(series.audioTotal);
        }
        text += axisRows(chart.axis, indent);
    }
    text += "\n" + legend(colour) + " Each column: the mean S and N in its time.\n";
    if (std::any_of(chart.bands.begin(), chart.bands.end(),
                    [](const BandSeries& s) { return s.audioTotal.any(); })) {
        text += " " + std::string(audioLegend) + "\n";
    }
    return text;
}

}  // namespace beacons::view
