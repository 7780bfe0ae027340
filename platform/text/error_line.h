#pragma once
// The one error line a program writes to standard error at its end. It
// carries host texts (paths, device names, setting values) that the user or
// a file can fill with anything, so it passes the terminal's glyph filter.

#include <string>
#include <string_view>

namespace beacons {

// "program: message" and a line end, made terminal-safe.
std::string errorLineText(std::string_view program, std::string_view message);

// Writes it to standard error.
void writeErrorLine(std::string_view program, std::string_view message);

}  // namespace beacons
