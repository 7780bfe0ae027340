#pragma once
// One scan entry as a line of text, both ways. The scanner writes the entry
// to the screen, the printer (entry, CR LF) and a:\BEACON.TXT (the entry in
// double quotes, CR LF), band by band and beacon 1 to 18 within a band;
// beaconview reads the file back with the same layout:
// " " callsign " " location " " "14.100 MHz " " " "hh:mm:ss" " " " S-Meter S/N:" " " S "/" N

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "params/parameter_set.h"

namespace beacons {

inline constexpr std::string_view resultFilePath = "a:\\BEACON.TXT";
inline constexpr std::size_t resultEntryCount = bandCount * beaconCount;
inline constexpr std::string_view frequencyMarker = " MHz";
inline constexpr std::string_view readingsMarker = "S-Meter S/N:";
// The entry of 6-character callsigns and 14-character locations.
inline constexpr std::size_t resultEntry_chars = 63;

// Decimal digits, with a "0" in front of a single digit ("00" to "99").
std::string twoDigits(int value);

// The entry up to and including "/": the noise text is appended later.
// frequency is the whole field, "14.100 MHz ".
std::string entryFirstPart(std::string_view callsign, std::string_view location,
                           std::string_view frequency, std::string_view timeStamp, int signal);

// The lines of one entry on the printer and in the result file.
std::string printedLine(std::string_view entry);
std::string resultFileLine(std::string_view entry);

// One entry taken apart. Texts are CP437 as in the file, trailing blanks
// removed.
struct ResultEntry {
    std::string callsign;
    std::string location;
    std::string frequency_mhz;  // "14.100"
    std::string timeStamp;      // "hh:mm:ss", empty when the entry has none
    std::optional<int> signal;  // S; missing when the entry carries no digits
    std::string noise;          // N as written: "05", "--" (no reply) or empty
    bool operator==(const ResultEntry&) const = default;
};

// The entry as the scanner writes it, callsign and location padded to
// their widths; a missing S is written as 00.
std::string formatResultEntry(const ResultEntry& entry);

// The fields of one entry (the text between the quotes), found from the
// " MHz" and "S-Meter S/N:" markers so that callsigns and locations longer
// than their usual widths still come apart. Nothing when the markers are not
// there.
std::optional<ResultEntry> parseResultEntry(std::string_view entry);

// The entry of a result file's line (without its line end) between the
// quotes; a line cut short keeps what it has. Nothing for a line that does
// not begin with a quote.
std::optional<std::string_view> quotedEntry(std::string_view line);

}  // namespace beacons
