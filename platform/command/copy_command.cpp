// COPY source destination, as DOS does it: a destination that is a directory
// or a drive root receives the file under its own name. The destination is
// the rest of the line, so a name with blanks, quotes, ";" or "$(...)" is
// only a strange file name. The copy lands on the destination's drive, links
// or not.

#include <system_error>

#include "platform/command/command_words.h"
#include "platform/command/dos_command_processor.h"
#include "platform/drives/files.h"

namespace beacons {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view noneCopied = "        0 file(s) copied";
constexpr std::string_view oneCopied = "        1 file(s) copied";

bool namesDirectory(std::string_view dosPath) {
    if (dosPath.empty()) {
        return false;
    }
    char last = dosPath.back();
    return last == '\\' || last == '/' || (dosPath.size() == 2 && last == ':');
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

Status DosCommandProcessor::copyCommand(const Arguments& arguments) {
    if (arguments.words.size() < 2) {
        say("Required parameter missing");
        return Status::success();
    }
    const std::string& source = arguments.words.front();
    const std::string destination(
        trimBlanks(std::string_view(arguments.rest).substr(source.size()), commandBlanks));
    auto fail = [this](std::string_view message) {
        say(message);
        say(noneCopied);
        return Status::success();
    };

    if (!driveExists(source)) {
        return fail("Invalid drive specification");
    }
    auto sourcePath = drives_.hostPath(source);
    if (!sourcePath) {
        return fail(sourcePath.message());
    }
    if (!isRegularFile(*sourcePath)) {
        // "A:\RIGSET.EXE" is the host program "rigset".
        auto program = drives_.programPath(source);
        if (!program) {
            return fail("File not found - " + source);
        }
        sourcePath = *program;
    }

    if (!driveExists(destination)) {
        return fail("Invalid drive specification");
    }
    auto destinationPath = drives_.hostPath(destination);
    if (!destinationPath) {
        return fail(destinationPath.message());
    }
    fs::path target = *destinationPath;
    if (isDirectory(target)) {
        target = matchEntry(target, sourcePath->filename().string());
    } else if (namesDirectory(destination) || !isDirectory(target.parent_path())) {
        return fail("Path not found");
    }
    // A link on the way (a directory or the file itself) must not carry the
    // copy off the drive: as root that could replace any program on the host.
    if (Status onDrive = drives_.checkStaysOnDrive(destination, target); !onDrive) {
        return fail(onDrive.message());
    }
    if (sameFile(*sourcePath, target)) {
        return fail("File cannot be copied onto itself");
    }

    FileRead read = readWholeFile(*sourcePath);
    if (!read.ok) {
        return fail(read.message);
    }
    std::error_code ec;
    const fs::perms permissions = fs::status(*sourcePath, ec).permissions();
    if (Status written = writeFileAtomically(target, read.bytes, permissions); !written) {
        return fail(written.message());
    }
    say(oneCopied);
    return Status::success();
}

}  // namespace beacons
