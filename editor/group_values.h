#pragma once
// The transceiver dialog shows settings 1 to 5 as four radio groups and one
// check group; these turn the setting texts into the groups' values and back.
// Settings 6 to 10 are never touched. The groups take the texts by their
// numbers, unlike the scanner, which acts on exact texts (params/settings.h);
// only the filter items are exact texts, from the same table.

#include <cstdint>
#include <string>
#include <string_view>

#include "params/parameter_set.h"

namespace beacons {

struct GroupValues {
    std::int16_t port = 0;     // radio: 1 COM1, 2 COM2, 3 SIM
    std::int16_t antenna = 0;  // radio: 1 No.1, 2 No.2
    std::int16_t filter = 0;   // radio: 1 050Hz, 2 100Hz, 3 200Hz, 4 600Hz
    std::int16_t output = 0;   // check: screen only 1, hardcopy 2, ASCII-file 4
    std::int16_t clock = 0;    // radio: 1 DCF77-Time, 2 own method, 3 phone or radio
    bool operator==(const GroupValues&) const = default;
};

// The decimal number at the start of a text after blanks, tabs and line
// feeds, rounded half away from zero; 0 when the text does not start with a
// number. Numbers beyond the 16-bit range are held at its ends.
std::int16_t numericValue(std::string_view text);

// The value's digits, a minus sign in front of a negative one.
std::string decimalText(std::int16_t value);

// "050" 1, "100" 2, "200" 3, "600" 4, compared whole; anything else 0.
std::int16_t filterValue(std::string_view filterText);
// The text of filter value 1 to 4; any other value keeps `current`.
std::string filterText(std::int16_t value, const std::string& current);

GroupValues groupValuesOf(const ParameterSet& params);
// Settings 1 to 5 from the values; 6 to 10 stay as they are.
void storeGroupValues(const GroupValues& values, ParameterSet& params);

}  // namespace beacons
