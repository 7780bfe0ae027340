/*
 * Matches one whole command against fixed texts first, then against the three forms that carry an
 * argument. Whatever fits none of them falls through to a default CatRequest, whose operation is
 * Unknown.
 */
#include "platform/hamlib/cat_request.h"

#include <string>

#include "common/text_rules.h"

namespace beacons {

namespace {

constexpr int filterStep_hz = 10;

// The width must match exactly: at width 4 and scale 10, "0005" gives 50 and "005" gives Unknown.
// The check comes first because std::stol throws on text without a number.
CatRequest numeric(CatOperation operation, std::string_view digits, std::size_t width, long scale) {
    if (digits.size() != width || !allDigits(digits)) {
        return {};
    }
    return {operation, std::stol(std::string(digits)) * scale};
}

}  // namespace

CatRequest parseCatCommand(std::string_view text) {
    // The only semicolon must be the last character, so two commands run together are Unknown.
    if (text.size() < 3 || text.back() != ';' || text.find(';') != text.size() - 1) {
        return {};
    }
    const std::string_view name = text.substr(0, 2);
    const std::string_view argument = text.substr(2, text.size() - 3);
    if (text == "PS1;") {
        return {CatOperation::PowerOn, 1};
    }
    if (text == "AI0;") {
        return {CatOperation::AutoInformationOff, 0};
    }
    if (text == "ID;") {
        return {CatOperation::Identify, 0};
    }
    if (text == "FR0;") {
        return {CatOperation::ReceiveVfoA, 0};
    }
    if (text == "MD3;") {
        return {CatOperation::ModeCw, 3};
    }
    if (text == "SM;" || text == "SM0;") {
        return {CatOperation::SMeter, 0};
    }
    if (name == "AN" && (argument == "1" || argument == "2")) {
        return {CatOperation::Antenna, argument[0] - '0'};
    }
    if (name == "FW") {
        return numeric(CatOperation::FilterWidth, argument, 4, filterStep_hz);
    }
    if (name == "FA") {
        return numeric(CatOperation::Tune, argument, 11, 1);
    }
    return {};
}

}  // namespace beacons
