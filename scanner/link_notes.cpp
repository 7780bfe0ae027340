/*
 * Splits the notes over two screen rows; an empty list leaves the screen untouched.
 */
#include "scanner/link_notes.h"

#include "scanner/scan.h"

namespace beacons {

void showLinkNotes(TextScreen& screen, const std::vector<std::string>& notes) {
    if (notes.empty()) {
        return;
    }
    screen.showNotice(linkModelRow, notes.front());
    std::string rest;
    for (std::size_t i = 1; i < notes.size(); ++i) {
        // Separators start with the third note: a, b, c gives "b; c".
        rest += (i > 1 ? "; " : "") + notes[i];
    }
    if (!rest.empty()) {
        screen.showNotice(skippedOperationsRow, rest.substr(0, noticeLimit_chars));
    }
}

}  // namespace beacons
