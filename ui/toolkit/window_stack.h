#pragma once
// The open dialogs, the newest on top: opening one saves the cells beneath
// it, closing it puts them back, and moving or dragging it by the frame
// carries the saved cells along. Only the first maxWindows dialogs are saved
// and framed; one beyond the window table still works.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/dialog.h"
#include "ui/toolkit/input_queue.h"
#include "ui/window/cell_screen.h"

namespace beacons {

inline constexpr int maxWindows = 50;

class WindowStack {
  public:
    explicit WindowStack(CellScreen& screen) : screen_(screen) {}

    // The window table, reserved up front.
    void reserve() { dialogs_.reserve(maxWindows); }
    // A 0 in positionRow or positionCol centres the window on the screen and
    // is written back. The new dialog is on top; nothing is drawn.
    Dialog& open(std::int16_t& positionRow, std::int16_t& positionCol, int height, int width,
                 const std::string& title, bool framed);
    // The top dialog goes; the cells beneath it come back.
    void close();
    Dialog* top() { return dialogs_.empty() ? nullptr : &dialogs_.back(); }
    int count() const { return static_cast<int>(dialogs_.size()); }

    // Moves a saved window, kept on the screen, and writes its new place back
    // to the caller; false when it did not move. The caller draws it again.
    bool move(Dialog& d, int row, int col);
    // Follows the mouse from a press on the frame until the button is let
    // go, redrawing at each step; a key ends the drag and is put back.
    void drag(Dialog& d, const MouseEvent& grab, InputQueue& input,
              const std::function<void(Dialog&)>& redraw);

  private:
    CellScreen& screen_;
    std::vector<Dialog> dialogs_;
};

}  // namespace beacons
