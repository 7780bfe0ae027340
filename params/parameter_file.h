#pragma once
// C:\BEACON.PAR: 33 lines of double-quoted values, CR LF line ends, no
// end-of-file byte. The parser and formatter work on bytes alone; the reader
// and writer put them on drive C:.

#include <cstddef>
#include <string>
#include <string_view>

#include "params/parameter_set.h"
#include "platform/common/status.h"
#include "platform/drives/drives.h"

namespace beacons {

inline constexpr std::string_view parameterFilePath = "C:\\BEACON.PAR";

// Callsign and location of 18 beacons, 5 frequencies, 10 settings.
inline constexpr std::size_t parameterItemCount = 2 * beaconCount + bandCount + settingCount;

struct ParameterParse {
    ParameterSet params;
    // Items found before the data ran out (or met 0x1A where an item should
    // begin); the later fields of params stay empty.
    std::size_t itemCount = 0;

    bool complete() const { return itemCount == parameterItemCount; }
};

// Takes the 51 items one after another; bytes after the last are never looked at.
ParameterParse parseParameterBytes(std::string_view bytes);

// The exact bytes of the file. A double quote cannot stand inside a quoted
// value, so it is written as ' instead: otherwise every later item would shift.
std::string formatParameterBytes(const ParameterSet& params);

enum class ParameterReadOutcome {
    Done,
    Missing,  // no file: the editor recovers from this one by copying it from A:
    Failed,   // drive not ready, unreadable, too short
};

struct ParameterFileRead {
    ParameterReadOutcome outcome = ParameterReadOutcome::Failed;
    std::string message;  // the error line when not Done

    bool ok() const { return outcome == ParameterReadOutcome::Done; }
    Status status() const { return ok() ? Status::success() : Status::failure(message); }
};

// Fills params from C:\BEACON.PAR; params is left untouched unless it is Done.
ParameterFileRead readParameterFile(const Drives& drives, ParameterSet& params);

// Replaces C:\BEACON.PAR whole: a failed save leaves the old file as it was.
Status writeParameterFile(const Drives& drives, const ParameterSet& params);

}  // namespace beacons
