/*
 * Builds the text of a scan entry and takes such text apart again. On the way out, entryFirstPart
 * lays down everything up to the "/", formatResultEntry feeds it padded fields and appends the
 * noise, and printedLine or resultFileLine wraps the finished entry. On the way in, quotedEntry
 * strips the quotes and parseResultEntry cuts the fields out relative to the two markers. No state
 * is kept between calls.
 */
#include "results/result_line.h"

#include "common/text_rules.h"

namespace beacons {

namespace {

constexpr std::size_t timeStamp_chars = 8;

// Checks the form only, digits with colons at indexes 2 and 5; the ranges of hours, minutes and
// seconds are not tested, so "99:99:99" passes.
bool isTimeStamp(std::string_view text) {
    if (text.size() != timeStamp_chars) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool colon = i == 2 || i == 5;
        if (colon ? text[i] != ':' : !isDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Callsign and location from the text between the entry's first blank and
// the blank before the frequency. The usual layout has the separating blank
// at column 7; a longer callsign ends at its first blank instead.
void splitLabel(std::string_view label, ResultEntry& entry) {
    std::size_t cut = std::string_view::npos;
    // The fixed column is tried first because a short callsign is padded: in "4U1UN  New York" the
    // first blank is padding at index 5, the separator is at index 6.
    if (label.size() > callsignWidth && label[callsignWidth] == ' ') {
        cut = callsignWidth;
    } else {
        cut = label.find(' ');
    }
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
        if (value < 100000) {  // a flood of digits stays a large number, not an overflow
            value = value * 10 + (readings[digits] - '0');
        }
        ++digits;
    }
    // Without digits S stays unset, yet a "/" still yields the noise: "/05" gives no signal and
    // noise "05".
    if (digits > 0) {
        entry.signal = value;
    }
    if (digits < readings.size() && readings[digits] == '/') {
        entry.noise = std::string(trimBlanks(readings.substr(digits + 1)));
    } else {
        entry.signal.reset();  // no "/": the figures cannot be told apart
    }
}

// Only ever lengthens: a text over the width stays whole and moves the later fields to the right.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.resize(width, ' ');
    }
    return text;
}

}  // namespace

std::string twoDigits(int value) {
    std::string digits = std::to_string(value);
    return digits.size() == 1 ? "0" + digits : digits;
}

// With a 6-character callsign, a 14-character location and a two-digit signal this is 61
// characters; two of noise make the 63 of resultEntry_chars.
std::string entryFirstPart(std::string_view callsign, std::string_view location,
                           std::string_view frequency, std::string_view timeStamp, int signal) {
    std::string entry;
    entry.append(" ").append(callsign).append(" ").append(location).append(" ");
    entry.append(frequency).append(" ").append(timeStamp).append(" ");
    entry.append(" ").append(readingsMarker).append(" ").append(twoDigits(signal)).append("/");
    return entry;
}

std::string printedLine(std::string_view entry) {
    return std::string(entry) + "\r\n";
}

std::string resultFileLine(std::string_view entry) {
    return "\"" + std::string(entry) + "\"\r\n";
}

std::string formatResultEntry(const ResultEntry& entry) {
    const std::string frequency = entry.frequency_mhz + std::string(frequencyMarker) + " ";
    return entryFirstPart(padded(entry.callsign, callsignWidth),
                          padded(entry.location, locationWidth), frequency, entry.timeStamp,
                          entry.signal.value_or(0)) +
           entry.noise;
}

std::optional<ResultEntry> parseResultEntry(std::string_view text) {
    // Both markers are searched from the end, so the same text inside a callsign or location does
    // not win over the real one.
    const std::size_t readingsAt = text.rfind(readingsMarker);
    if (readingsAt == std::string_view::npos) {
        return std::nullopt;
    }
    // Searching only before the readings marker guarantees that timeStart below is at most
    // readingsAt, so the length subtraction cannot wrap around.
    const std::size_t frequencyEnd = text.substr(0, readingsAt).rfind(frequencyMarker);
    if (frequencyEnd == std::string_view::npos) {
        return std::nullopt;
    }

    ResultEntry entry;
    const std::string_view beforeMarker = text.substr(0, frequencyEnd);
    const std::size_t blank = beforeMarker.rfind(' ');
    const std::size_t frequencyStart = blank == std::string_view::npos ? 0 : blank + 1;
    entry.frequency_mhz = std::string(beforeMarker.substr(frequencyStart));

    // " " callsign " " location " " frequency: the label lies between the
    // first blank and the one before the frequency.
    std::string_view label = beforeMarker.substr(0, frequencyStart);
    // One blank only at each end: removing more from the front would shift the column that
    // splitLabel tests.
    if (!label.empty() && label.front() == ' ') {
        label.remove_prefix(1);
    }
    if (!label.empty() && label.back() == ' ') {
        label.remove_suffix(1);
    }
    splitLabel(label, entry);

    const std::size_t timeStart = frequencyEnd + frequencyMarker.size();
    const std::string_view time = trimBlanks(text.substr(timeStart, readingsAt - timeStart));
    // Anything else between the markers leaves timeStamp empty; the entry is still accepted.
    if (isTimeStamp(time)) {
        entry.timeStamp = std::string(time);
    }

    splitReadings(text.substr(readingsAt + readingsMarker.size()), entry);
    return entry;
}

std::optional<std::string_view> quotedEntry(std::string_view line) {
    if (line.empty() || line.front() != '"') {
        return std::nullopt;
    }
    // The result is a view into the caller's text, valid only as long as that text is. A line of a
    // single quote gives an empty entry, not nothing.
    line.remove_prefix(1);
    if (!line.empty() && line.back() == '"') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace beacons
