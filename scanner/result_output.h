#pragma once
// The output stage: the result table to the printer and/or a:\BEACON.TXT,
// as the outputChoice setting decodes (params/settings.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "params/settings.h"
#include "platform/common/status.h"
#include "platform/drives/drives.h"
#include "platform/printer/printer.h"
#include "results/result_line.h"
#include "scanner/result_table.h"

namespace beacons {

inline constexpr std::size_t allEntries = resultEntryCount;

// The entries measured, in output order: a scan fills the table in that
// order and leaves every entry it did not finish empty.
std::size_t measuredEntries(const ResultTable& table);

// Walks the first entryCount entries band by band, beacon 1 to 18 within a
// band. The file is written whole or not at all (an older one stays until
// the new one is complete); a failing printer never costs the file, nor a
// failing file the printout. Failures name the printer or the file.
Status outputResults(const ResultTable& table, OutputDestinations to, Printer& printer,
                     const Drives& drives, std::size_t entryCount = allEntries);

}  // namespace beacons
