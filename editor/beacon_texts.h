#pragma once
// Callsigns and locations keep their fixed widths in the parameter file and
// the scanner's result lines: shorter texts are filled up with blanks.

#include <cstddef>
#include <string>

#include "params/parameter_set.h"

namespace beacons {

// Blanks appended up to `width`; a longer text is kept whole.
void padTo(std::string& text, std::size_t width);

// Every callsign to 6 characters, every location to 14.
void padBeaconTexts(ParameterSet& params);

}  // namespace beacons
