#pragma once
// The emulator's command log: one line per command received, four fields
// separated by tabs:
//
//   hh:mm:ss.uuuuuu <TAB> command <TAB> reply <TAB> notes
//
// time     local time of day when the command's line end arrived
// command  the command as received, without its line end
// reply    the bytes sent back; "-" when the command has no answer; "SILENT"
//          when an answer was due but a fault option withheld it
// notes    "-", or a comma-separated list of: "REFUSED TRANSMIT", "UNKNOWN",
//          "LF" (ended by LF, not CR), "OVERLONG" (no line end within 64
//          characters), "LATE <n> ms", "GARBAGE", "PREFIX"
//
// In command and reply, bytes 0x20 to 0x7E stand for themselves except the
// backslash, written "\\"; every other byte is written "\xHH".

#include <string>
#include <string_view>
#include <vector>

namespace beacons::rigsim {

std::string escapeBytes(std::string_view bytes);

// command: the raw bytes (escaped here); reply: the field as it is to stand.
std::string logLine(std::string_view stamp, std::string_view command, std::string_view reply,
                    const std::vector<std::string>& notes);

}  // namespace beacons::rigsim
