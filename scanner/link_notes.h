#pragma once
// A port's own lines (a transceiver behind Hamlib: model and connection,
// skipped operations) on their free rows above the message of row 8.

#include <string>
#include <vector>

#include "platform/text/text_screen.h"

namespace beacons {

// The first line as a notice on linkModelRow, the others joined into one on
// skippedOperationsRow (scanner/scan.h): on a terminal each keeps to its
// row, elsewhere they go to standard error.
void showLinkNotes(TextScreen& screen, const std::vector<std::string>& notes);

}  // namespace beacons
