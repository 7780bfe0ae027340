#pragma once
// The output stage: the result table to the printer and/or a:\BEACON.TXT,
// chosen by the outputChoice text ("1" screen only, "3" printer, "5" file,
// "7" both; every other text, blanks included, outputs nothing).

#include <string>
#include <string_view>

#include "platform/common/status.h"
#include "platform/drives/drives.h"
#include "platform/printer/printer.h"
#include "scanner/result_table.h"

namespace beacons {

inline constexpr std::string_view resultFilePath = "a:\\BEACON.TXT";

// Walks the table band by band, beacon 1 to 18 within a band. The first
// failing write ends the output with a message naming the printer or the
// file; entries already written stay written.
Status outputResults(const ResultTable& table, const std::string& outputChoice, Printer& printer,
                     const Drives& drives);

}  // namespace beacons
