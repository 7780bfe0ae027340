#pragma once
// The text cursor on the cell screen, shown and hidden through the caller's
// hook as well (the hook gets 0 to hide and non-zero to show).

#include <cstdint>
#include <functional>

#include "ui/window/cell_screen.h"

namespace beacons {

class TextCursor {
  public:
    explicit TextCursor(CellScreen& screen) : screen_(screen) {}

    void setHook(std::function<void(std::int16_t&)> hook) { hook_ = std::move(hook); }
    void setValue(std::int16_t value);
    // Kept on the screen.
    void moveTo(int row, int col);

  private:
    CellScreen& screen_;
    std::function<void(std::int16_t&)> hook_;
};

}  // namespace beacons
