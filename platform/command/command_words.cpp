#include "platform/command/command_words.h"

#include <algorithm>
#include <cctype>

namespace beacons {

std::string_view trimBlanks(std::string_view text) {
    std::size_t start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(kBlanks);
    return text.substr(start, end - start + 1);
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(kBlanks, start)) != std::string_view::npos) {
        std::size_t end = text.find_first_of(kBlanks, start);
        if (end == std::string_view::npos)
            end = text.size();
        words.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace beacons
