#include "scanner/scan_reading.h"

#include <algorithm>
#include <cmath>

namespace beacons {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view clippedPart(std::string_view text, std::size_t pos, std::size_t count) {
    return pos < text.size() ? text.substr(pos, count) : std::string_view{};
}

}  // namespace

int leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    while (i < text.size() && isDigit(text[i]))
        value = value * 10 + (text[i++] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && isDigit(text[i]); ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return static_cast<int>(std::nearbyint(sign * value));
}

Samples cutSamples(std::string_view replyText) {
    Samples samples{};
    for (int i = 0; i < sampleCount; ++i) {
        const std::size_t pos = static_cast<std::size_t>(i) * replyLength + replyValuePosition - 1;
        samples[static_cast<std::size_t>(i)] = leadingNumber(clippedPart(replyText, pos, 2));
    }
    return samples;
}

int signalValue(const Samples& samples) {
    return std::max(0, *std::max_element(samples.begin(), samples.end()));
}

std::string twoDigits(int value) {
    std::string digits = std::to_string(value);
    return digits.size() == 1 ? "0" + digits : digits;
}

std::string noiseText(std::string_view noiseReply) {
    std::string_view n = clippedPart(noiseReply, replyValuePosition - 1, 2);
    while (!n.empty() && n.front() == ' ')
        n.remove_prefix(1);
    while (!n.empty() && n.back() == ' ')
        n.remove_suffix(1);
    return n.size() == 1 ? "0" + std::string(n) : std::string(n);
}

std::string frequencyField(std::string_view tuneCommand) {
    // Of a short text, "their last three" may overlap the first two.
    const std::string_view digits = clippedPart(tuneCommand, 5, 5);
    const std::string_view lastThree = digits.substr(digits.size() > 3 ? digits.size() - 3 : 0);
    return std::string(digits.substr(0, 2)) + "." + std::string(lastThree) + " " + "MHz ";
}

std::string entryFirstPart(std::string_view callsign, std::string_view location,
                           std::string_view frequency, std::string_view timeStamp, int signal) {
    std::string entry;
    entry.append(" ").append(callsign).append(" ").append(location).append(" ");
    entry.append(frequency).append(" ").append(timeStamp).append(" ");
    entry.append(" S-Meter S/N:").append(" ").append(twoDigits(signal)).append("/");
    return entry;
}

}  // namespace beacons
