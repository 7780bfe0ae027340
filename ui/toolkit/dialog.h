#pragma once
// One open dialog: its window, controls, texts and where its focus stands,
// with the questions the run asks of it (which control a click or an
// Alt+letter names, whether a press grabbed the frame).

#include <cstdint>
#include <string>
#include <vector>

#include "ui/keyboard/input_event.h"
#include "ui/toolkit/controls.h"
#include "ui/window/window_drawing.h"

namespace beacons {

struct DialogText {
    int row = 0;
    int col = 0;
    std::string text;
};

struct Dialog {
    std::int16_t* positionRow = nullptr;
    std::int16_t* positionCol = nullptr;
    Rect window{};
    std::string title;
    bool framed = false;
    bool saved = false;  // the cells beneath were saved (within the window table)
    SavedArea beneath;
    std::vector<Control> controls;
    std::vector<DialogText> texts;
    int focus = 1;
    int step = 0;
    bool pressPending = false;  // a click or Alt+letter chose the focus: press it next
    ControlHit pendingHit{};    // where that click landed
    bool started = false;

    // Control n (1-based); n must be within 1..controls.size().
    Control& control(int n) { return controls[static_cast<std::size_t>(n - 1)]; }
    const Control& control(int n) const { return controls[static_cast<std::size_t>(n - 1)]; }
    bool hasControl(int n) const { return n >= 1 && n <= static_cast<int>(controls.size()); }
};

// The control whose label's selection letter this Alt key names; 0 for none
// (and for any key with a character).
int controlWithLetter(const Dialog& d, KeyCode altKey);
// The first control that can take the focus under this screen cell, 0 for
// none; hit, if given, says which part of it was hit.
int controlAt(const Dialog& d, int row, int col, ControlHit* hit);
bool onTopFrame(const Dialog& d, const MouseEvent& m);
bool anyFocusable(const Dialog& d);

}  // namespace beacons
