/*
 * Draws windows straight into the cell buffer and keeps copies of what they cover. An area has to
 * be saved before anything is drawn over it, and the saved area should include the shadow, since
 * darkening overwrites attributes. The frame comes before the title, because the title is written
 * over the top border.
 */
#include "ui/window/window_drawing.h"

#include <algorithm>
#include <string>

namespace beacons {
namespace {

struct FrameChars {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr FrameChars framesFor(FrameStyle style) {
    if (style == FrameStyle::Single) {
        return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    }
    return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
}

// Dark grey on black: what is under a shadow stays readable but sinks back.
constexpr std::uint8_t shadowAttribute = 0x08;

}  // namespace

// Cells off the screen are recorded as blanks, so the list has one entry per position and
// restoreArea can walk it in the same row order. The clamp to 0 keeps a negative size from
// becoming a huge reservation.
SavedArea saveArea(const CellScreen& screen, const Rect& area) {
    SavedArea saved{area, {}};
    saved.cells.reserve(static_cast<std::size_t>(std::max(area.height, 0)) *
                        static_cast<std::size_t>(std::max(area.width, 0)));
    for (int r = area.row; r <= area.bottom(); ++r) {
        for (int c = area.col; c <= area.right(); ++c) {
            saved.cells.push_back(screen.at(r, c));
        }
    }
    return saved;
}

void restoreArea(CellScreen& screen, const SavedArea& saved) {
    std::size_t i = 0;
    for (int r = saved.area.row; r <= saved.area.bottom(); ++r) {
        for (int c = saved.area.col; c <= saved.area.right(); ++c) {
            if (i < saved.cells.size()) {
                screen.put(r, c, saved.cells[i++]);
            }
        }
    }
}

Rect withShadow(const Rect& window) {
    return Rect{window.row, window.col, window.height + 1, window.width + 2};
}

void drawFrame(CellScreen& screen, const Rect& window, FrameStyle style, std::uint8_t attr) {
    // Too small for two opposite borders, so it is only filled; a zero height or width draws
    // nothing.
    if (window.height < 2 || window.width < 2) {
        screen.fill(window, Cell{' ', attr});
        return;
    }
    const FrameChars f = framesFor(style);
    // The fill must come first, as it would wipe out the border.
    screen.fill(window, Cell{' ', attr});
    for (int c = window.col + 1; c < window.right(); ++c) {
        screen.put(window.row, c, Cell{f.horizontal, attr});
        screen.put(window.bottom(), c, Cell{f.horizontal, attr});
    }
    for (int r = window.row + 1; r < window.bottom(); ++r) {
        screen.put(r, window.col, Cell{f.vertical, attr});
        screen.put(r, window.right(), Cell{f.vertical, attr});
    }
    screen.put(window.row, window.col, Cell{f.topLeft, attr});
    screen.put(window.row, window.right(), Cell{f.topRight, attr});
    screen.put(window.bottom(), window.col, Cell{f.bottomLeft, attr});
    screen.put(window.bottom(), window.right(), Cell{f.bottomRight, attr});
}

// For a window at row 1, column 1, 3 high and 10 wide, this darkens columns 11 and 12 on rows 2 to
// 4, then columns 3 to 10 on row 4. The offset start leaves the top right and bottom left
// unshaded. Parts off the screen are dropped by put.
void drawShadow(CellScreen& screen, const Rect& window) {
    auto darken = [&screen](int r, int c) {
        Cell cell = screen.at(r, c);
        cell.attr = shadowAttribute;
        screen.put(r, c, cell);
    };
    for (int r = window.row + 1; r <= window.bottom() + 1; ++r) {
        darken(r, window.right() + 1);
        darken(r, window.right() + 2);
    }
    for (int c = window.col + 2; c <= window.right(); ++c) {
        darken(window.bottom() + 1, c);
    }
}

void drawTitle(CellScreen& screen, const Rect& window, std::string_view title, std::uint8_t attr,
               TitlePlace place) {
    const int room = window.width - 4;  // corners and one border cell each side
    if (title.empty() || room <= 2) {
        return;
    }
    // Cutting the title to room - 2 leaves space for the two blanks, so the result never reaches
    // the corners. A window 7 wide shows one character; 6 or narrower shows no title.
    std::string shown =
        " " + std::string(title.substr(0, static_cast<std::size_t>(room - 2))) + " ";
    const int length = static_cast<int>(shown.size());
    int col = window.col + 2;
    // In a window 20 wide, "Hello" becomes 7 cells and starts 2 columns in on the left, (20 - 7) /
    // 2 = 6 when centred, or 11 on the right, where one border cell remains before the corner.
    if (place == TitlePlace::Centre) {
        col = window.col + (window.width - length) / 2;
    } else if (place == TitlePlace::Right) {
        col = window.right() - 1 - length;
    }
    screen.putText(window.row, col, shown, attr);
}

}  // namespace beacons
