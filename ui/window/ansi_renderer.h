#pragma once
// Brings an ANSI/xterm terminal from what it shows to what the cell screen
// holds, writing only the cells that changed. Every character goes out as
// its code-page-437 glyph in the terminal's encoding (UTF-8, or the nearest
// ASCII form), so no cell can send a control code.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "ui/window/cell_screen.h"

namespace beacons {

class AnsiRenderer {
  public:
    explicit AnsiRenderer(TextEncoding encoding = TextEncoding::Utf8) : encoding_(encoding) {}

    // The bytes to write; afterwards the renderer takes them as shown.
    std::string render(const CellScreen& screen);
    // The terminal shows a blank screen in its own colours (after a clear).
    void assumeBlank(const CellScreen& screen);
    // The terminal's content is unknown (a child program wrote to it, or it
    // was resized): the next render writes every cell.
    void invalidate();
    // The cells are as shown, but the cursor may have moved.
    void forgetCursor() { cursorKnown_ = false; }

    // The SGR sequence that selects an attribute byte's colours.
    static std::string attributeSequence(std::uint8_t attr);

  private:
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<Cell> shown_;
    int shownRows_ = 0;
    int shownCols_ = 0;
    bool cursorKnown_ = false;
    CursorState shownCursor_{};
};

}  // namespace beacons
