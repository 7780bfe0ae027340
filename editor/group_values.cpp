/*
 * Reads settings 1 to 5 of a parameter set into group numbers and writes such numbers back as
 * text. Four of them pass through a decimal reading, the filter width through a table of exact
 * texts. A round trip can therefore change a text: "2 x" is read as 2 and stored as "2".
 */
#include "editor/group_values.h"

#include "common/number_text.h"
#include "params/settings.h"

namespace beacons {

std::int16_t numericValue(std::string_view text) {
    return static_cast<std::int16_t>(readLeadingNumber(text, settingValueRules).value);
}

std::string decimalText(std::int16_t value) {
    return std::to_string(value);
}

std::int16_t filterValue(std::string_view text) {
    return static_cast<std::int16_t>(filterWidthItem(text));
}

std::string filterText(std::int16_t value, const std::string& current) {
    // Items count from 1, so the 0 that filterValue gives for an unlisted text ends at `current`.
    if (value >= 1 && value <= static_cast<int>(filterWidthCount)) {
        return std::string(filterWidthText(static_cast<std::size_t>(value)));
    }
    return current;
}

GroupValues groupValuesOf(const ParameterSet& params) {
    GroupValues v;
    v.port = numericValue(params.setting(Setting::SerialPort));
    v.antenna = numericValue(params.setting(Setting::Antenna));
    v.filter = filterValue(params.setting(Setting::FilterWidth));
    v.output = numericValue(params.setting(Setting::OutputChoice));
    v.clock = numericValue(params.setting(Setting::ClockSync));
    return v;
}

void storeGroupValues(const GroupValues& values, ParameterSet& params) {
    params.setting(Setting::SerialPort) = decimalText(values.port);
    params.setting(Setting::Antenna) = decimalText(values.antenna);
    // The old text is the fallback: a stored "300" reads as 0 and is kept.
    std::string& filter = params.setting(Setting::FilterWidth);
    filter = filterText(values.filter, filter);
    params.setting(Setting::OutputChoice) = decimalText(values.output);
    params.setting(Setting::ClockSync) = decimalText(values.clock);
}

}  // namespace beacons
