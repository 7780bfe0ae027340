/*
 * Sends the first entries of a result table to the printer, the result file or both. outputResults
 * limits the count, runs the printer before the file and merges the two statuses into one. The
 * count can come from measuredEntries, which walks the table through the same entryAt as both
 * writers, so all agree on the order.
 */
#include "scanner/result_output.h"

#include <algorithm>

#include "platform/drives/files.h"

namespace beacons {

namespace {

const std::string printerName = "the printer (LPT1)";
const std::string fileName(resultFilePath);

Status printerFailure(const Status& s) {
    return Status::failure("Cannot print the results on " + printerName + ": " + s.message());
}

Status fileFailure(const std::string& detail) {
    return Status::failure("Cannot write " + fileName + ": " + detail);
}

// Maps a running number to band row and beacon column; n must be below allEntries. With 18
// beacons, n = 20 gives row 1, column 2: band 2, beacon 3.
const std::string& entryAt(const ResultTable& table, std::size_t n) {
    return table[n / beaconCount][n % beaconCount];
}

// Every entry to the printer, stopping at its first fault; the job is ended
// either way.
Status printEntries(const ResultTable& table, std::size_t entryCount, Printer& printer) {
    Status status = Status::success();
    for (std::size_t n = 0; n < entryCount && status; ++n) {
        status = printer.print(printedLine(entryAt(table, n)));
    }
    Status finished = printer.finish();
    // A print fault takes precedence over one from finish, since it came first.
    if (!status) {
        return printerFailure(status);
    }
    if (!finished) {
        return printerFailure(finished);
    }
    return Status::success();
}

Status writeResultFile(const ResultTable& table, std::size_t entryCount, const Drives& drives) {
    Result<std::filesystem::path> path = drives.hostPath(resultFilePath);
    if (!path) {
        return fileFailure(path.message());
    }
    std::string bytes;
    for (std::size_t n = 0; n < entryCount; ++n) {
        bytes += resultFileLine(entryAt(table, n));
    }
    if (Status written = writeFileAtomically(*path, bytes); !written) {
        return fileFailure(written.message());
    }
    return Status::success();
}

}  // namespace

std::size_t measuredEntries(const ResultTable& table) {
    std::size_t n = 0;
    // The bound is tested first, so entryAt is not asked for an entry past the table's end.
    while (n < allEntries && !entryAt(table, n).empty()) {
        ++n;
    }
    return n;
}

Status outputResults(const ResultTable& table, OutputDestinations to, Printer& printer,
                     const Drives& drives, std::size_t entryCount) {
    // Keeps a larger count from indexing beyond the table.
    entryCount = std::min(entryCount, allEntries);
    // Each output runs whatever became of the other; both failures are told.
    Status printed = to.printer ? printEntries(table, entryCount, printer) : Status::success();
    Status filed = to.file ? writeResultFile(table, entryCount, drives) : Status::success();
    if (!printed && !filed) {
        return Status::failure(printed.message() + "; " + filed.message());
    }
    // At most one output failed here: its status is returned, or success when neither did.
    return printed ? filed : printed;
}

}  // namespace beacons
