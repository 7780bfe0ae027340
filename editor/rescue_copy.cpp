/*
 * Saves an edited parameter set under the first free numbered name in a directory, and words the
 * error line that tells the user where it went. The outcome of the write is passed to
 * failedSaveLine, which adds a quoted copy command when the target path is known too.
 */
#include "editor/rescue_copy.h"

#include <system_error>

#include "params/parameter_file.h"
#include "platform/drives/files.h"

namespace beacons {

namespace fs = std::filesystem;

namespace {

constexpr int rescueNames_max = 999;

}  // namespace

Result<fs::path> writeRescueCopy(const fs::path& directory, const ParameterSet& params) {
    if (directory.empty()) {
        return Status::failure("no data directory is known (HOME is not set)");
    }
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        return Status::failure(directory.string() + " cannot be made: " + ec.message());
    }
    for (int n = 1; n <= rescueNames_max; ++n) {
        const fs::path path = directory / ("BEACON-rescued-" + std::to_string(n) + ".PAR");
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        if (fs::exists(fs::symlink_status(path, ec))) {
            continue;
        }
        // A failed write ends the search; later numbers are not tried.
        if (Status written = writeFileAtomically(path, formatParameterBytes(params)); !written) {
            return written;
        }
        return path;
    }
    return Status::failure(directory.string() + " holds " + std::to_string(rescueNames_max) +
                           " rescued parameter files already");
}

std::string shellQuoted(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') {
            // Closes the quoted part, adds an escaped quote and reopens: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string failedSaveLine(const std::string& saveError, Result<fs::path> rescue,
                           Result<fs::path> target) {
    if (!rescue) {
        return saveError + "; the edits could not be kept either: " + rescue.message();
    }
    std::string line = saveError + "; the edits are kept in " + rescue->string();
    // Without a target path the line still names the rescue file.
    if (target) {
        line += ", copy them back with: cp " + shellQuoted(rescue->string()) + " " +
                shellQuoted(target->string());
    }
    return line;
}

}  // namespace beacons
