/*
 * Formats one slot record at a time as a CSV line or a JSON object. Small helpers write each kind
 * of value, and the two formats differ mainly in how they show an absent one: an empty field in
 * CSV, null in JSON. The CSV side depends on position, so the header, csvLine and csvAudio must
 * keep the same fields in the same order. No state is kept between calls, and the header is a
 * separate constant that the caller writes once.
 */
#include "beaconview/history_export.h"

#include <cstdio>

namespace beacons::view {

namespace {

// Quotes a field only if it holds a comma, a quote or a line break, and doubles each quote inside.
// For example, a "b" becomes "a ""b""".
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

template <typename T>
std::string orEmpty(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

template <typename T>
std::string orNull(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

std::string fixed(double value, int decimals) {
    char text[32];
    // Numbers too long for the buffer are cut at 31 characters, not written past its end. With 3
    // decimals, 0.98765 gives 0.988.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The caller passes the text for an absent value, "" for CSV or "null" for JSON, so both formats
// share the rounding.
std::string fixedOr(const std::optional<double>& value, int decimals, const char* none) {
    return value ? fixed(*value, decimals) : std::string(none);
}

// The audio's eight fields, empty where no audio was measured (and the S/N
// and the beacon named empty where the detector had none).
std::string csvAudio(const std::optional<history::SlotAudio>& audio) {
    if (!audio) {
        // Seven commas separate eight empty fields, which keeps the line as long as one with
        // audio. The comma before the first field is written by csvLine.
        return ",,,,,,,";
    }
    const history::SlotAudio& a = *audio;
    return std::string(a.heard ? "1" : "0") + "," + fixed(a.confidence, 3) + "," +
           fixedOr(a.snr2500_db, 1, "") + "," + fixedOr(a.snrDetector_db, 1, "") + "," +
           std::to_string(a.steps) + "," + fixed(a.offset_ms, 1) + "," +
           (a.wrongStation ? "1" : "0") + "," + orEmpty(a.identifiedBeacon);
}

std::string jsonAudio(const std::optional<history::SlotAudio>& audio) {
    if (!audio) {
        return "null";
    }
    const history::SlotAudio& a = *audio;
    return std::string("{\"heard\":") + (a.heard ? "true" : "false") +
           ",\"confidence\":" + fixed(a.confidence, 3) +
           ",\"snr2500_db\":" + fixedOr(a.snr2500_db, 1, "null") +
           ",\"snr_detector_db\":" + fixedOr(a.snrDetector_db, 1, "null") +
           ",\"steps\":" + std::to_string(a.steps) + ",\"offset_ms\":" + fixed(a.offset_ms, 1) +
           ",\"wrong_station\":" + (a.wrongStation ? "true" : "false") +
           ",\"identified_beacon\":" + orNull(a.identifiedBeacon) + "}";
}

}  // namespace

// 21 names: 13 for the slot and its clock, then the 8 that csvAudio fills. A new column has to go
// into the same place here and in the line.
const char* const csvHeader =
    "scan_id,slot_start_utc,reading_utc,band_hz,beacon,callsign,location,s,n,link,"
    "clock_synchronised,clock_estimated_error_us,clock_maximum_error_us,"
    "audio_heard,audio_confidence,audio_snr2500_db,audio_snr_detector_db,audio_steps,"
    "audio_offset_ms,audio_wrong_station,audio_identified_beacon\r\n";

// Without a clock record its three fields are empty, but their commas stay, so later columns do
// not shift.
std::string csvLine(const history::SlotRecord& slot) {
    const std::optional<ClockQuality>& clock = slot.clock;
    return std::to_string(slot.scanId) + "," + history::formatIso(slot.slotStart) + "," +
           history::formatIso(slot.reading) + "," + std::to_string(slot.band_hz) + "," +
           std::to_string(slot.beacon) + "," + csvField(slot.callsign) + "," +
           csvField(slot.location) + "," + std::to_string(slot.signal) + "," + orEmpty(slot.noise) +
           "," + csvField(slot.link) + "," + (clock ? (clock->synchronised ? "1" : "0") : "") +
           "," + (clock ? std::to_string(clock->estimatedError_us) : "") + "," +
           (clock ? std::to_string(clock->maximumError_us) : "") + "," + csvAudio(slot.audio) +
           "\r\n";
}

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass the test for
        // control characters. Unsigned, it is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonLine(const history::SlotRecord& slot) {
    const std::optional<ClockQuality>& clock = slot.clock;
    // The clock is one nested object or null as a whole, like the audio, so a script tests one key
    // and not each figure.
    std::string clockJson = "null";
    if (clock) {
        clockJson = std::string("{\"synchronised\":") + (clock->synchronised ? "true" : "false") +
                    ",\"estimated_error_us\":" + std::to_string(clock->estimatedError_us) +
                    ",\"maximum_error_us\":" + std::to_string(clock->maximumError_us) + "}";
    }
    return "{\"scan_id\":" + std::to_string(slot.scanId) +
           ",\"slot_start_utc\":" + jsonString(history::formatIso(slot.slotStart)) +
           ",\"reading_utc\":" + jsonString(history::formatIso(slot.reading)) +
           ",\"band_hz\":" + std::to_string(slot.band_hz) +
           ",\"beacon\":" + std::to_string(slot.beacon) +
           ",\"callsign\":" + jsonString(slot.callsign) +
           ",\"location\":" + jsonString(slot.location) + ",\"s\":" + std::to_string(slot.signal) +
           ",\"n\":" + orNull(slot.noise) + ",\"link\":" + jsonString(slot.link) +
           ",\"clock\":" + clockJson + ",\"audio\":" + jsonAudio(slot.audio) + "}\n";
}

}  // namespace beacons::view
