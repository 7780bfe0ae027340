/*
 * Cuts the two reading characters out of S-meter replies and builds the texts of the result entry.
 * Every cut goes through one clipping helper, so a short or empty reply yields blanks or zero
 * where substr would throw.
 */
#include "scanner/scan_reading.h"

#include <algorithm>

#include "common/number_text.h"

namespace beacons {

namespace {

std::string_view clippedPart(std::string_view text, std::size_t pos, std::size_t count) {
    return pos < text.size() ? text.substr(pos, count) : std::string_view{};
}

}  // namespace

int leadingNumber(std::string_view text) {
    return static_cast<int>(readLeadingNumber(text, replyFigureRules).value);
}

Samples cutSamples(std::string_view replyText) {
    Samples samples{};
    for (int i = 0; i < sampleCount; ++i) {
        // Zero-based, sample 0 starts at index 4 and sample 2 at 2 * 7 + 4 = 18.
        const std::size_t pos = static_cast<std::size_t>(i) * replyLength + replyValuePosition - 1;
        samples[static_cast<std::size_t>(i)] = leadingNumber(clippedPart(replyText, pos, 2));
    }
    return samples;
}

int signalValue(const Samples& samples) {
    return std::max(0, *std::max_element(samples.begin(), samples.end()));
}

std::string noiseText(std::string_view noiseReply) {
    const std::string_view n = trimBlanks(clippedPart(noiseReply, replyValuePosition - 1, 2));
    // "5 " becomes "05", while "--" and an empty text pass unchanged.
    return n.size() == 1 ? "0" + std::string(n) : std::string(n);
}

std::string frequencyField(std::string_view tuneCommand) {
    // Of a short text, "their last three" may overlap the first two.
    const std::string_view digits = clippedPart(tuneCommand, 5, 5);
    // "FA00014100000;" gives the digits "14100", hence "14.100".
    const std::string_view lastThree = digits.substr(digits.size() > 3 ? digits.size() - 3 : 0);
    return std::string(digits.substr(0, 2)) + "." + std::string(lastThree) +
           std::string(frequencyMarker) + " ";
}

}  // namespace beacons
