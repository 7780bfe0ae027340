#include "beaconview/result_file.h"

#include <cctype>
#include <vector>

#include "common/text_rules.h"

namespace beacons::view {

namespace {

constexpr std::string_view frequencyMarker = " MHz";
constexpr std::string_view readingsMarker = "S-Meter S/N:";
// Callsign and location as the editor stores them: 6 and 14 characters.
constexpr std::size_t callsignWidth = 6;

bool isTimeStamp(std::string_view text) {
    if (text.size() != 8)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool colon = i == 2 || i == 5;
        if (colon ? text[i] != ':' : !isDigit(text[i]))
            return false;
    }
    return true;
}

// Callsign and location from the text between the entry's first blank and
// the blank before the frequency. The usual layout has the separating blank
// at column 7; a longer callsign ends at its first blank instead.
void splitLabel(std::string_view label, ResultEntry& entry) {
    std::size_t cut = std::string_view::npos;
    if (label.size() > callsignWidth && label[callsignWidth] == ' ')
        cut = callsignWidth;
    else
        cut = label.find(' ');
    if (cut == std::string_view::npos) {
        entry.callsign = std::string(trimBlanks(label));
        return;
    }
    entry.callsign = std::string(trimBlanks(label.substr(0, cut)));
    entry.location = std::string(trimBlanks(label.substr(cut + 1)));
}

// S digits, "/", N: S may have any number of digits, N is what follows.
void splitReadings(std::string_view readings, ResultEntry& entry) {
    readings = trimBlanks(readings);
    std::size_t digits = 0;
    int value = 0;
    while (digits < readings.size() && isDigit(readings[digits])) {
        if (value < 100000)  // a flood of digits stays a large number, not an overflow
            value = value * 10 + (readings[digits] - '0');
        ++digits;
    }
    if (digits > 0)
        entry.signal = value;
    if (digits < readings.size() && readings[digits] == '/')
        entry.noise = std::string(trimBlanks(readings.substr(digits + 1)));
    else
        entry.signal.reset();  // no "/": the figures cannot be told apart
}

std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// The entry between the line's quotes; a line cut short keeps what it has.
std::optional<std::string_view> quotedEntry(std::string_view line) {
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    line.remove_prefix(1);
    if (!line.empty() && line.back() == '"')
        line.remove_suffix(1);
    return line;
}

void takeLabels(ResultGrid& grid, std::size_t band, std::size_t beacon, const ResultEntry& entry) {
    BeaconLabel& label = grid.beacons[beacon];
    if (label.callsign.empty() && label.location.empty()) {
        label.callsign = entry.callsign;
        label.location = entry.location;
    }
    if (grid.bands_MHz[band].empty())
        grid.bands_MHz[band] = entry.frequency_MHz;
}

}  // namespace

std::optional<ResultEntry> parseResultEntry(std::string_view text) {
    const std::size_t readingsAt = text.rfind(readingsMarker);
    if (readingsAt == std::string_view::npos)
        return std::nullopt;
    const std::size_t frequencyEnd = text.substr(0, readingsAt).rfind(frequencyMarker);
    if (frequencyEnd == std::string_view::npos)
        return std::nullopt;

    ResultEntry entry;
    const std::string_view beforeMarker = text.substr(0, frequencyEnd);
    const std::size_t blank = beforeMarker.rfind(' ');
    const std::size_t frequencyStart = blank == std::string_view::npos ? 0 : blank + 1;
    entry.frequency_MHz = std::string(beforeMarker.substr(frequencyStart));

    // " " callsign " " location " " frequency: the label lies between the
    // first blank and the one before the frequency.
    std::string_view label = beforeMarker.substr(0, frequencyStart);
    if (!label.empty() && label.front() == ' ')
        label.remove_prefix(1);
    if (!label.empty() && label.back() == ' ')
        label.remove_suffix(1);
    splitLabel(label, entry);

    const std::size_t timeStart = frequencyEnd + frequencyMarker.size();
    const std::string_view time = trimBlanks(text.substr(timeStart, readingsAt - timeStart));
    if (isTimeStamp(time))
        entry.timeStamp = std::string(time);

    splitReadings(text.substr(readingsAt + readingsMarker.size()), entry);
    return entry;
}

Result<ResultGrid> parseResultFile(std::string_view bytes) {
    ResultGrid grid;
    const std::vector<std::string_view> lines = splitLines(bytes);
    grid.linesInFile = lines.size();
    for (std::size_t n = 0; n < lines.size() && n < entryTotal; ++n) {
        const std::optional<std::string_view> quoted = quotedEntry(lines[n]);
        if (!quoted)
            continue;
        std::optional<ResultEntry> entry = parseResultEntry(*quoted);
        if (!entry)
            continue;
        const std::size_t band = n / beaconTotal;
        const std::size_t beacon = n % beaconTotal;
        takeLabels(grid, band, beacon, *entry);
        if (!entry->timeStamp.empty()) {
            if (grid.firstTimeStamp.empty())
                grid.firstTimeStamp = entry->timeStamp;
            grid.lastTimeStamp = entry->timeStamp;
        }
        grid.cells[band][beacon] = std::move(entry);
        ++grid.entriesRead;
    }
    if (grid.entriesRead == 0)
        return Status::failure("not a result file: no line holds a scan entry");
    return grid;
}

}  // namespace beacons::view
