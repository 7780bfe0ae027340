#include "scanner/link_notes.h"

namespace beacons {

namespace {

constexpr int firstRow = 7;
constexpr int column = 2;
constexpr std::size_t lineWidth = 78;
constexpr int resumeRow = 9;

}  // namespace

void showLinkNotes(TextScreen& screen, const std::vector<std::string>& notes) {
    int row = firstRow;
    for (const std::string& note : notes) {
        if (row < 1)
            break;
        screen.moveCursor(row--, column);
        screen.write(note.substr(0, lineWidth));
    }
    if (notes.empty())
        return;
    // The messages below row 8 continue at the start of row 9, where the
    // line end of row 8 left them.
    screen.moveCursor(resumeRow, 1);
    screen.flush();
}

}  // namespace beacons
