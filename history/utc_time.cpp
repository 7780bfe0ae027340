/*
 * Converts between UTC milliseconds since 1970 and calendar fields, prints and parses such times,
 * and reads the noise text. The conversions go through a day count: toCivil splits off whole days
 * and turns them into a date, and fromCivil does the reverse. fromCivil checks no ranges, so
 * parseUtcDate tests the fields before calling it.
 */
#include "history/utc_time.h"

#include "history/slot_record.h"

#include <charconv>
#include <cstdio>

namespace beacons::history {

namespace {

constexpr std::int64_t msPerDay = 86'400'000;

// Days since 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's
// algorithm), and back.
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so a leap day comes last. 1970-01-01 becomes year 1969, era 4,
    // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February of
    // the next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2 ? 1 : 0);
}

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Digits are checked first because from_chars would also accept a minus sign. On failure value is
// left as it was.
bool number(std::string_view text, std::size_t at, std::size_t width, int& value) {
    if (at + width > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    std::from_chars(text.data() + at, text.data() + at + width, value);
    return true;
}

}  // namespace

CivilTime toCivil(UtcTime t) {
    std::int64_t days = t.unix_ms / msPerDay;
    std::int64_t rest = t.unix_ms % msPerDay;
    // Division cuts towards zero, so times before 1970 need a step back: -1 ms gives day 0 and
    // rest -1, corrected to day -1 and rest 86399999, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    CivilTime c;
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3'600'000);
    c.minute = static_cast<int>(rest / 60'000 % 60);
    c.second = static_cast<int>(rest / 1000 % 60);
    c.millisecond = static_cast<int>(rest % 1000);
    return c;
}

UtcTime fromCivil(const CivilTime& c) {
    return {daysFromCivil(c.year, c.month, c.day) * msPerDay + c.hour * 3'600'000LL +
            c.minute * 60'000LL + c.second * 1000LL + c.millisecond};
}

std::string formatIso(UtcTime t) {
    const CivilTime c = toCivil(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day,
                  c.hour, c.minute, c.second, c.millisecond);
    return text;
}

std::string formatMinute(UtcTime t) {
    const CivilTime c = toCivil(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute);
    return text;
}

std::optional<UtcTime> parseUtcDate(std::string_view text) {
    CivilTime c;
    if (!number(text, 0, 4, c.year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !number(text, 5, 2, c.month) || !number(text, 8, 2, c.day)) {
        return std::nullopt;
    }
    // The month has to be in range before daysInMonth uses it as an index, so the order of these
    // tests matters.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month)) {
        return std::nullopt;
    }
    if (text.size() == 10) {
        return fromCivil(c);
    }
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || text[13] != ':' ||
        !number(text, 11, 2, c.hour) || !number(text, 14, 2, c.minute)) {
        return std::nullopt;
    }
    // A text with a time has 16 characters, to the minute, or 19 with seconds; a trailing Z or a
    // fraction is refused.
    if (text.size() > 16 &&
        (text.size() != 19 || text[16] != ':' || !number(text, 17, 2, c.second))) {
        return std::nullopt;
    }
    if (c.hour > 23 || c.minute > 59 || c.second > 59) {
        return std::nullopt;
    }
    return fromCivil(c);
}

std::optional<int> noiseFromText(std::string_view noiseText) {
    // At most four digits keep the value within 9999, so the sum below cannot overflow.
    if (noiseText.empty() || noiseText.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : noiseText) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace beacons::history
