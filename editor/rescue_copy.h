#pragma once
// When C:\BEACON.PAR cannot be saved, the edited set goes to a file of its
// own in the user's data directory, so no edit is lost and one command
// copies it back.

#include <filesystem>
#include <string>
#include <string_view>

#include "params/parameter_set.h"
#include "platform/common/status.h"

namespace beacons {

// Writes the set as a parameter file under a new name in `directory`
// (created when missing): BEACON-rescued-1.PAR, -2, ... ; an earlier rescue
// is never overwritten.
Result<std::filesystem::path> writeRescueCopy(const std::filesystem::path& directory,
                                              const ParameterSet& params);

// A word the shell takes literally: in single quotes, a quote inside as '\''.
std::string shellQuoted(std::string_view word);

// The error line of a failed save: why it failed, and where the edits are
// with the command that copies them back, or that the rescue failed too.
std::string failedSaveLine(const std::string& saveError, Result<std::filesystem::path> rescue,
                           Result<std::filesystem::path> target);

}  // namespace beacons
