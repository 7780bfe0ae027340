/*
 * Runs the editor's dialogs on one toolkit and one EditorState. Each routine loads its
 * description, starts the dialog, waits in runUntilLeft, closes it and leaves the result in the
 * state; a failed load returns before the dialog is started. The edit routines do not look at how
 * the dialog was left, so after Esc, as after OK, whatever the bound variables hold is kept.
 */
#include "editor/editor_dialogs.h"

#include <string>

#include "dialogs/dialog_loop.h"
#include "editor/beacon_texts.h"
#include "editor/group_values.h"

namespace beacons {

namespace {

// Control numbers, in the order of the description lines.
constexpr int menuModify = 1;
constexpr int menuScan = 2;
constexpr int beaconListOk = 37;
constexpr int frequenciesOk = 6;
constexpr int settingsOk = 6;
constexpr int saveOnly = 1;
constexpr int saveAndScan = 2;

// Control numbers start at 1 and alternate callsign and location: beacon 0 has 1 and 2, beacon 17
// has 35 and 36, just before OK.
int callsignControl(std::size_t beacon) {
    return static_cast<int>(2 * beacon + 1);
}
int locationControl(std::size_t beacon) {
    return static_cast<int>(2 * beacon + 2);
}

}  // namespace

// block_ must be declared before reader_, because members are built in declaration order and the
// reader keeps a view into the block's bytes.
EditorDialogs::EditorDialogs(Toolkit& toolkit, EditorState& state)
    : toolkit_(toolkit),
      state_(state),
      block_(makeEditorDescriptions()),
      reader_(block_),
      loader_(toolkit, toolkit.console()) {}

// Seeking first makes each load independent of where the last one left the reader, so dialogs can
// be loaded in any order and more than once. The window corner is kept per dialog in the state.
LoadResult EditorDialogs::load(EditorDialog dialog) {
    reader_.seekLabel(block_, static_cast<std::size_t>(dialog));
    WindowPosition& at = state_.position(dialog);
    return loader_.loadDialog(reader_, at.row, at.col);
}

LoadResult EditorDialogs::runOpeningMenu() {
    if (LoadResult loaded = load(EditorDialog::Menu); !loaded.ok()) {
        return loaded;
    }
    toolkit_.writeDialogText(3, 2, "You can modify parameters");
    toolkit_.writeDialogText(5, 2, "  or just run the scan");
    toolkit_.startDialog();
    const DialogExit exit = runUntilLeft(toolkit_, {menuModify, menuScan});
    // After Esc the control is 0 and matches neither number, so menuChoice keeps the value the
    // caller put there.
    if (exit.control == menuModify) {
        state_.menuChoice = 1;
    } else if (exit.control == menuScan) {
        state_.menuChoice = 0;
    }
    toolkit_.closeDialog();
    return LoadResult{};
}

LoadResult EditorDialogs::editBeaconList() {
    if (LoadResult loaded = load(EditorDialog::BeaconList); !loaded.ok()) {
        return loaded;
    }
    ParameterSet& params = state_.params;
    // Until they are bound here, the fields all share the loader's one default text.
    for (std::size_t i = 0; i < beaconCount; ++i) {
        toolkit_.bindControl(callsignControl(i), params.callsign[i]);
        toolkit_.bindControl(locationControl(i), params.location[i]);
    }
    toolkit_.startDialog();
    toolkit_.writeDialogText(2, 40, "   now you can modify");
    toolkit_.writeDialogText(3, 40, "callsigns and locations");
    toolkit_.writeDialogText(5, 35, "to store the whole list, hit OK");
    runUntilLeft(toolkit_, {beaconListOk});
    toolkit_.closeDialog();
    // Padding waits until the dialog is closed, because the toolkit refers to these same strings
    // while it is open.
    padBeaconTexts(params);
    return LoadResult{};
}

LoadResult EditorDialogs::editFrequencies() {
    if (LoadResult loaded = load(EditorDialog::Frequencies); !loaded.ok()) {
        return loaded;
    }
    for (std::size_t b = 0; b < bandCount; ++b) {
        toolkit_.bindControl(static_cast<int>(b + 1), state_.params.frequency[b]);
        // The scanner sends the text to the transceiver as it stands.
        toolkit_.acceptOnly(static_cast<int>(b + 1), "0123456789");
    }
    toolkit_.startDialog();
    toolkit_.writeDialogText(2, 35, "   now you can modify  ");
    toolkit_.writeDialogText(3, 35, "the frequencies(integers only)");
    toolkit_.writeDialogText(5, 35, "to store the whole list, hit OK");
    // Rows 2, 4, 6, 8 and 10 are the rows of the five fields in the description; if those move,
    // this loop must follow.
    for (int row = 2; row <= 10; row += 2) {
        toolkit_.writeDialogText(row, 17, "Hz");
    }
    runUntilLeft(toolkit_, {frequenciesOk});
    toolkit_.closeDialog();
    return LoadResult{};
}

LoadResult EditorDialogs::editTransceiverSettings() {
    if (LoadResult loaded = load(EditorDialog::TransceiverSettings); !loaded.ok()) {
        return loaded;
    }
    toolkit_.writeDialogText(7, 25, "You can check/modify RX-Parameters now");
    toolkit_.writeDialogText(8, 25, "to store parameters, hit OK");
    // The groups work on this local copy, and the parameters change only in storeGroupValues. It
    // must stay in scope until closeDialog, since the toolkit holds references to what is bound.
    GroupValues values = groupValuesOf(state_.params);
    toolkit_.bindControl(1, values.port);
    toolkit_.bindControl(2, values.antenna);
    toolkit_.bindControl(3, values.filter);
    toolkit_.bindControl(4, values.output);
    toolkit_.bindControl(5, values.clock);
    toolkit_.startDialog();
    runUntilLeft(toolkit_, {settingsOk});
    toolkit_.closeDialog();
    storeGroupValues(values, state_.params);
    return LoadResult{};
}

LoadResult EditorDialogs::askSaveOrScan() {
    if (LoadResult loaded = load(EditorDialog::SaveOrScan); !loaded.ok()) {
        return loaded;
    }
    toolkit_.writeDialogText(2, 2, "store parameters only or scan");
    toolkit_.startDialog();
    const DialogExit exit = runUntilLeft(toolkit_, {saveOnly, saveAndScan});
    if (exit.control == saveOnly) {
        state_.scanAfterSave = 0;
    } else if (exit.control == saveAndScan) {
        state_.scanAfterSave = 1;
    }
    toolkit_.closeDialog();
    return LoadResult{};
}

}  // namespace beacons
