#pragma once
// The S-meter scale of the transceiver the scanner expects: its raw reading
// 0 to 30 ("SM" + four digits + ";", the last two carrying it) against what
// Hamlib's backend for that transceiver (model 2010) reports as
// RIG_LEVEL_STRENGTH, dB relative to S9. The backend scales linearly,
// raw x 3.6 - 54 cut towards zero: 0 is -54 dB, 15 is S9 (0 dB), 30 is +54 dB.

#include <array>
#include <string>

namespace beacons {

inline constexpr std::array<int, 31> sMeterScale_db = {
    -54, -50, -46, -43, -39, -36, -32, -28, -25, -21, -18, -14, -10, -7, -3, 0,
    3,   7,   10,  14,  18,  21,  25,  28,  32,  36,  39,  43,  46,  50, 54};

// The raw reading whose decibels lie nearest (the lower one on a tie);
// readings beyond the ends give 0 or 30.
int sMeterStepsFromDb(int strength_db);

// "SM00" + the two digits of the raw reading + ";".
std::string sMeterReply(int strength_db);

}  // namespace beacons
