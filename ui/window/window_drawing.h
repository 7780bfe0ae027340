#pragma once
// Windows on the cell screen: the cells beneath saved and put back, the
// frame, the shadow and the title.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/window/cell_screen.h"

namespace beacons {

enum class FrameStyle { Double, Single };
enum class TitlePlace { Left, Centre, Right };

struct SavedArea {
    Rect area{};
    std::vector<Cell> cells;
};

SavedArea saveArea(const CellScreen& screen, const Rect& area);
void restoreArea(CellScreen& screen, const SavedArea& saved);

// The window with the shadow it casts: 2 columns to the right, 1 row below.
Rect withShadow(const Rect& window);

// Border in the frame style, inside filled with blanks, all in attr.
void drawFrame(CellScreen& screen, const Rect& window, FrameStyle style, std::uint8_t attr);
// Darkens the cells of the shadow, keeping their characters.
void drawShadow(CellScreen& screen, const Rect& window);
// The title in the top border, with a blank on each side.
void drawTitle(CellScreen& screen, const Rect& window, std::string_view title, std::uint8_t attr,
               TitlePlace place);

}  // namespace beacons
