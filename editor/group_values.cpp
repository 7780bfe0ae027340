#include "editor/group_values.h"

#include <array>

#include "common/number_text.h"

namespace beacons {

namespace {

constexpr std::array<std::string_view, 4> filterTexts = {"050", "100", "200", "600"};

}  // namespace

std::int16_t numericValue(std::string_view text) {
    return static_cast<std::int16_t>(readLeadingNumber(text, settingValueRules).value);
}

std::string decimalText(std::int16_t value) {
    return std::to_string(value);
}

std::int16_t filterValue(std::string_view text) {
    for (std::size_t i = 0; i < filterTexts.size(); ++i)
        if (text == filterTexts[i])
            return static_cast<std::int16_t>(i + 1);
    return 0;
}

std::string filterText(std::int16_t value, const std::string& current) {
    if (value >= 1 && value <= static_cast<int>(filterTexts.size()))
        return std::string(filterTexts[static_cast<std::size_t>(value - 1)]);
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
