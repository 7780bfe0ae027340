/*
 * Trims, compares and splits texts byte by byte. The trims return views into the caller's text,
 * which must outlive them, while splitWords returns copies.
 */
#include "common/text_rules.h"

#include <algorithm>
#include <cctype>

namespace beacons {

std::string_view trimBlanks(std::string_view text, std::string_view blanks) {
    const std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) {
        return {};
    }
    return trimTrailingBlanks(text.substr(start), blanks);
}

std::string_view trimTrailingBlanks(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal takes its length from a alone and would read
    // past a shorter b. The cast keeps toupper from getting a negative value, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> splitWords(std::string_view text, std::string_view blanks) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(blanks, start)) != std::string_view::npos) {
        std::size_t end = text.find_first_of(blanks, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        words.emplace_back(text.substr(start, end - start));
        // Here end is at a blank or at the text's size; from the size the next search finds
        // nothing and the loop stops.
        start = end;
    }
    return words;
}

}  // namespace beacons
