#pragma once
// DOS drives on host directories: "C:\BEACON.PAR" names a file under the host
// directory that is drive C:. Letters and names are case-insensitive, ".."
// never climbs above a drive's root, and a letter without a directory is a
// drive that is not ready.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/common/environment.h"
#include "platform/common/status.h"

namespace beacons {

class Drives {
  public:
    // letter (upper case) -> host directory of that drive.
    explicit Drives(std::map<char, std::filesystem::path> roots,
                    std::optional<char> currentDrive = std::nullopt);

    // BEACONS_<L> for each letter; without a variable, A: and C: default to
    // $XDG_DATA_HOME/beacons/A and .../C (~/.local/share/beacons/...). A default
    // directory is created when first needed, and a new default A: is filled
    // from the distribution folder (when one is given), as if the distribution
    // floppy had been put in. A drive set by a variable is used as it is.
    static Drives fromEnvironment(const Environment& env,
                                  std::optional<std::filesystem::path> distributionDir);

    // The host path of a DOS path ("C:\BEACON.PAR", "a:\beacon.txt", "C:\").
    // Existing components are matched whatever their case; a component that
    // does not exist keeps the name as written. Failures: drive not ready
    // (no directory for the letter, or it does not exist), or a malformed path.
    Result<std::filesystem::path> hostPath(std::string_view dosPath) const;

    // Like hostPath, for a program: "NAME.EXE" also finds an extensionless
    // executable "name" beside it. Fails when nothing executable is there.
    Result<std::filesystem::path> programPath(std::string_view dosPath) const;

    // Whether `host`, the host path that DOS path names (or a name inside
    // it), stays in its drive's directory once every symbolic link along it
    // is followed. A file written there must not land elsewhere on the host.
    Status checkStaysOnDrive(std::string_view dosPath, const std::filesystem::path& host) const;

    std::optional<std::filesystem::path> root(char letter) const;

    // The drive a path without a letter is on (upper case), if any.
    std::optional<char> currentDrive() const { return currentDrive_; }

  private:
    // The drive letter a DOS path names, or the current drive.
    std::optional<char> letterOf(std::string_view dosPath) const;

    std::map<char, std::filesystem::path> roots_;
    std::optional<char> currentDrive_;
};

// The entry "name" in a host directory, matched whatever its case (an exact
// match first); a name that is not there comes back as written.
std::filesystem::path matchEntry(const std::filesystem::path& dir, std::string_view name);

// The executable a DOS program name stands for in a host directory: "name"
// itself, or for "NAME.EXE" also an extensionless "name", whatever the case.
std::optional<std::filesystem::path> findProgramIn(const std::filesystem::path& dir,
                                                   std::string_view programName);

// Where a host path really leads: every symbolic link along it followed,
// one that leads to a name not yet made as well; the rest kept as written.
// Fails on a loop of links.
Result<std::filesystem::path> resolveLinks(const std::filesystem::path& path);

// The distribution folder next to the running program: <bin>/../share/beacons
// in the build tree and in every install prefix. Empty when it is not there.
std::optional<std::filesystem::path> distributionDirectory();

// The user's data directory of this system: $XDG_DATA_HOME/beacons, else
// ~/.local/share/beacons; nothing when neither variable says where.
std::optional<std::filesystem::path> defaultDataDirectory(const Environment& env);

// The directory of the running program's executable.
std::filesystem::path ownDirectory();

}  // namespace beacons
