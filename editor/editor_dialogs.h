#pragma once
// The five dialogs of rigset. Each loads its description from the block,
// binds the program's values to its controls, writes its hint texts, runs
// until it is left and then works on what the user changed. The toolkit
// holds references into the state while a dialog is open, so the state must
// stay where it is.

#include "dialogs/description_block.h"
#include "dialogs/dialog_loader.h"
#include "editor/editor_state.h"
#include "ui/toolkit/toolkit.h"

namespace beacons {

class EditorDialogs {
  public:
    EditorDialogs(Toolkit& toolkit, EditorState& state);

    // Sets menuChoice: 1 for "check/modify parameters", else unchanged.
    LoadResult runOpeningMenu();
    // Edits callsigns and locations, then pads them to their widths.
    LoadResult editBeaconList();
    LoadResult editFrequencies();
    // Edits settings 1 to 5 through the group values.
    LoadResult editTransceiverSettings();
    // Sets scanAfterSave: 1 for "SAVE AND SCAN", else unchanged.
    LoadResult askSaveOrScan();

  private:
    LoadResult load(EditorDialog dialog);

    Toolkit& toolkit_;
    EditorState& state_;
    DescriptionBlock block_;
    DescriptionReader reader_;
    DialogLoader loader_;
};

}  // namespace beacons
