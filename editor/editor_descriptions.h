#pragma once
// The five dialogs of rigset, as description text in one block.

#include <cstddef>

#include "dialogs/description_block.h"

namespace beacons {

enum class EditorDialog : std::size_t {
    Menu,
    BeaconList,
    Frequencies,
    TransceiverSettings,
    SaveOrScan,
};
inline constexpr std::size_t editorDialogCount = 5;

// Label i of the block is the description of EditorDialog i.
DescriptionBlock makeEditorDescriptions();

}  // namespace beacons
