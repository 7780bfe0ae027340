/*
 * Prepares the toolkit for a first start or a start-over, which differ just in initToolkit.
 * configure does the rest for both, and a failed memory reservation leaves settings, scheme and
 * hook untouched.
 */
#include "dialogs/toolkit_setup.h"

namespace beacons {

namespace {

constexpr int colourScheme = 1;

Status configure(Toolkit& toolkit) {
    if (Status reserved = toolkit.reserveScreenMemory(); !reserved) {
        return reserved;
    }
    toolkit.settings() = systemToolkitSettings();
    toolkit.selectColourScheme(colourScheme);
    // The hook captures the toolkit by reference, so the toolkit must stay alive as long as it can
    // be called.
    toolkit.setCursorHook(
        [&toolkit](std::int16_t& visible) { setCursorVisible(toolkit, visible); });
    return Status::success();
}

}  // namespace

ToolkitSettings systemToolkitSettings() {
    ToolkitSettings s;
    s.fieldWidthLimit = 25;
    s.listRows = 10;
    s.cursorOnValue = 1;
    s.titlePosition = 2;  // centred in the top border
    s.shadow = 2;
    s.colourScheme = colourScheme;
    return s;
}

Status startToolkit(Toolkit& toolkit) {
    toolkit.initToolkit();
    return configure(toolkit);
}

Status restartToolkit(Toolkit& toolkit) {
    return configure(toolkit);
}

void setCursorVisible(Toolkit& toolkit, std::int16_t& visible) {
    toolkit.console().setCursorVisible(visible != 0);
}

}  // namespace beacons
