#pragma once
// Everything rigset keeps while it runs; a start-over replaces it whole.

#include <array>
#include <cstdint>

#include "editor/editor_descriptions.h"
#include "params/parameter_set.h"

namespace beacons {

struct WindowPosition {
    std::int16_t row = 0;  // 0: where the description's frame line puts it
    std::int16_t col = 0;
};

struct EditorState {
    ParameterSet params{};
    std::int16_t menuChoice = 0;     // 1 modify the parameters, 0 run the scan
    std::int16_t scanAfterSave = 0;  // 1 start the scanner after saving
    std::array<WindowPosition, editorDialogCount> positions{};

    WindowPosition& position(EditorDialog d) { return positions[static_cast<std::size_t>(d)]; }
};

}  // namespace beacons
