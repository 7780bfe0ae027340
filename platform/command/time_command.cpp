// TIME: shows the time of day, asks for a new one and sets the clock. An
// empty answer keeps the time; a refusal by the system is said plainly.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/command/command_words.h"
#include "platform/command/dos_command_processor.h"
#include "platform/command/time_entry.h"

namespace beacons {
namespace {

// Reads one to two digits; nothing when there are none or more.
std::optional<int> takeNumber(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) {
        ++digits;
    }
    // On refusal text is left as it was. The limit of two digits refuses "007" and keeps the value
    // small enough for int.
    if (digits == 0 || digits > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(digits);
    return value;
}

bool takeSeparator(std::string_view& text, char separator) {
    if (text.empty() || text.front() != separator) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<double> parseTimeEntry(std::string_view text) {
    // h[:m[:s[.cc]]]
    int fields[4] = {0, 0, 0, 0};
    // Each limit is the first value refused, so "24:00" is no time while "23:59:59.99" is.
    constexpr int fieldLimits[4] = {24, 60, 60, 100};
    constexpr char fieldSeparators[4] = {'\0', ':', ':', '.'};
    int count = 0;
    while (count < 4) {
        // A missing separator ends the entry and leaves the later fields at zero: "7" is 07:00.
        // Once a separator is taken a number must follow, so "7:" is refused.
        if (count > 0 && !takeSeparator(text, fieldSeparators[count])) {
            break;
        }
        // Keeps the view from before the number; the difference in size is the count of digits
        // read, which tells ".5" (50 hundredths) from ".05" (5).
        std::string_view digits = text;
        auto value = takeNumber(text);
        if (!value || *value >= fieldLimits[count]) {
            return std::nullopt;
        }
        // A fraction is a fraction: ".5" is half a second.
        if (count == 3 && digits.size() - text.size() == 1) {
            *value *= 10;
        }
        fields[count++] = *value;
    }
    // Leftovers show that the loop stopped at something foreign, as in "12.30", where the second
    // field needs a colon.
    if (!text.empty()) {
        return std::nullopt;
    }
    // "7:5:3.5" gives 25200 + 300 + 3 + 0.5 = 25503.5.
    return fields[0] * 3600.0 + fields[1] * 60.0 + fields[2] + fields[3] / 100.0;
}

std::string formatTimeEntry(double secondsSinceMidnight) {
    constexpr double lastOfDay_cs = 24.0 * 3600.0 * 100.0 - 1.0;
    double value_cs = std::floor(secondsSinceMidnight * 100.0);
    // Must come before the cast: clamp lets a NaN through, and turning that into an unsigned is
    // undefined.
    if (!std::isfinite(value_cs)) {
        value_cs = 0;
    }
    const auto centiseconds = static_cast<unsigned>(std::clamp(value_cs, 0.0, lastOfDay_cs));
    char text[32];
    // An hour has 360000 hundredths and a minute 6000: 45296.75 s is 4529675, shown as
    // 12:34:56.75.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", centiseconds / 360000,
                  centiseconds / 6000 % 60, centiseconds / 100 % 60, centiseconds % 100);
    return text;
}

Status DosCommandProcessor::timeCommand(const Arguments& arguments) {
    std::optional<std::string> entry;
    if (!arguments.rest.empty()) {
        // "TIME 12:00" sets the time without asking first.
        entry = arguments.rest;
    } else {
        say("Current time is " + formatTimeEntry(clock_.timeOfDay_s()));
    }
    // A time given on the command line is tried first; if it is invalid, the loop goes on to ask
    // as if none had been given.
    for (;;) {
        if (!entry) {
            screen_.write("Enter new time: ");
            screen_.flush();
            entry = input_.readLine();
            if (!input_.echoesLine()) {
                screen_.endLine();
            }
            // Ended input counts as keeping the time; asking again would loop forever.
            if (!entry) {
                return Status::success();
            }
        }
        std::string_view typed = trimBlanks(*entry, commandBlanks);
        if (typed.empty()) {
            return Status::success();
        }
        if (auto seconds = parseTimeEntry(typed)) {
            // A refusal by the system is shown but not asked about again, and the command still
            // succeeds.
            if (Status set = clockSetter_.setTimeOfDay(*seconds); !set) {
                say(set.message());
            }
            return Status::success();
        }
        say("Invalid time");
        // Without the reset the same bad entry would be parsed again without end.
        entry.reset();
    }
}

}  // namespace beacons
