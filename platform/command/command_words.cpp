/*
 * Cuts a line into words at runs of blanks and tabs, so no word comes out empty: " a  b" gives "a"
 * and "b", a blank line gives none.
 */
#include "platform/command/command_words.h"

namespace beacons {

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(commandBlanks, start)) != std::string_view::npos) {
        std::size_t end = text.find_first_of(commandBlanks, start);
        if (end == std::string_view::npos)
            end = text.size();
        words.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

}  // namespace beacons
