#pragma once
// The stream face over the toolkit's cell screen: text at the cursor in the
// terminal's own colours, line ends that scroll at the bottom.

#include "platform/text/text_screen.h"
#include "ui/toolkit/toolkit_device.h"
#include "ui/window/cell_screen.h"

namespace beacons {

class Console : public TextScreen {
  public:
    Console(CellScreen& screen, ToolkitDevice& device) : screen_(screen), device_(device) {}
    void clear() override;
    void moveCursor(int row, int col) override;
    void write(std::string_view text) override;
    void endLine() override;
    void beep() override;
    void setCursorVisible(bool visible) override;
    void flush() override;

  private:
    CellScreen& screen_;
    ToolkitDevice& device_;
};

}  // namespace beacons
