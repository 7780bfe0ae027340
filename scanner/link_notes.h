#pragma once
// A port's own lines (a transceiver behind Hamlib: model and connection,
// skipped operations) on the free rows above the messages of row 8.

#include <string>
#include <vector>

#include "platform/text/text_screen.h"

namespace beacons {

// The first line on row 7, the next on row 6, and so up to row 1; then the
// cursor goes back to the start of row 9, below the message of row 8.
void showLinkNotes(TextScreen& screen, const std::vector<std::string>& notes);

}  // namespace beacons
