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
    if (value >= 1 && value <= static_cast<int>(filterWidthCount))
        return std::string(filterWidthText(static_cast<std::size_t>(value)));
    return current;
}

GroupValues groupValuesOf(const ParameterSet& params) {
    GroupValues v;
    v.port = numericValue(params.setting(Setting::serialPort));
    v.antenna = numericValue(params.setting(Setting::antenna));
    v.filter = filterValue(params.setting(Setting::filterWidth));
    v.output = numericValue(params.setting(Setting::outputChoice));
    v.clock = numericValue(params.setting(Setting::clockSync));
    return v;
}

void storeGroupValues(const GroupValues& values, ParameterSet& params) {
    params.setting(Setting::serialPort) = decimalText(values.port);
    params.setting(Setting::antenna) = decimalText(values.antenna);
    std::string& filter = params.setting(Setting::filterWidth);
    filter = filterText(values.filter, filter);
    params.setting(Setting::outputChoice) = decimalText(values.output);
    params.setting(Setting::clockSync) = decimalText(values.clock);
}

}  // namespace beacons
