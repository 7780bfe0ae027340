/*
 * Takes the editor from start-up to its exit status. run sets up the toolkit and reads the
 * parameter file, fetching a missing one by a copy command and starting over after each copy.
 * afterRead then goes through the menu, the edit dialogs, the save and the last question. All of
 * them work on one EditorState, and every way out is a ProgramOutcome, with exit status 1 for a
 * failure.
 */
#include "editor/editor_flow.h"

#include <utility>

#include "dialogs/toolkit_setup.h"
#include "editor/editor_dialogs.h"
#include "editor/rescue_copy.h"
#include "params/parameter_file.h"
#include "platform/drives/files.h"

namespace beacons {

namespace {

constexpr const char* copyCommand = "COPY A:\\BEACON.PAR C:\\";
constexpr const char* scannerCommand = "BEACONS.EXE";

ProgramOutcome failed(std::string line) {
    return ProgramOutcome{.exitStatus = 1, .errorLine = line};
}

ProgramOutcome failedLoad(const LoadResult& load) {
    // "DIADATA-Error" is on the screen already.
    if (load.outcome == LoadOutcome::UnknownKeyword) {
        return ProgramOutcome{.exitStatus = 1, .errorLine = {}};
    }
    return failed(load.message);
}

// The child gets the terminal in its ordinary mode; the editor ends after it.
ProgramOutcome startScanner(Toolkit& toolkit, CommandProcessor& commands) {
    toolkit.releaseTerminal();
    if (Status ran = commands.run(scannerCommand); !ran) {
        return failed(ran.message());
    }
    return ProgramOutcome{};
}

class Editor {
  public:
    Editor(Toolkit& toolkit, CommandProcessor& commands, const Drives& drives,
           std::filesystem::path rescueDirectory)
        : toolkit_(toolkit),
          commands_(commands),
          drives_(drives),
          rescueDirectory_(std::move(rescueDirectory)) {}

    ProgramOutcome run() {
        for (int copies = 0;; ++copies) {
            // Every start-over is a fresh program: toolkit set up, all state
            // reset, screen cleared.
            Status started = copies == 0 ? startToolkit(toolkit_) : restartToolkit(toolkit_);
            if (!started) {
                return failed(started.message());
            }
            // The values are reset in place: dialogs_ refers to this very object and so sees the
            // fresh state without being rebuilt.
            state_ = EditorState{};
            toolkit_.console().clear();
            const ParameterFileRead read = readParameterFile(drives_, state_.params);
            if (read.outcome == ParameterReadOutcome::Missing) {
                // copies counts the copy commands already run, so the file is looked for once more
                // than it is copied. With a limit of 3, passes 0, 1 and 2 would each copy, and
                // pass 3 would give up if the file were still missing.
                if (copies == parameterCopyAttempts) {
                    return failed(missingFileLine());
                }
                if (Status copied = commands_.run(copyCommand); !copied) {
                    return failed(copied.message());
                }
                // Whether the copy brought the file shows only when the next pass reads it.
                continue;
            }
            if (!read.ok()) {
                return failed(read.message);
            }
            return afterRead();
        }
    }

  private:
    // The copy's own message has left the screen with the start-over; say
    // what stands in the way, so the user is not sent to A: for nothing.
    std::string missingFileLine() const {
        // The checks run from the target to the source, and the first obstacle decides the
        // message: drive C: and whether it can be written, the target path, then drive A: and its
        // file. The floppy is thus mentioned only once nothing was found wrong with C:.
        const std::string tried = "C:\\BEACON.PAR is missing, and " +
                                  std::to_string(parameterCopyAttempts) +
                                  " copies from A:\\BEACON.PAR did not bring it: ";
        Result<std::filesystem::path> drive = drives_.hostPath("C:\\");
        if (!drive) {
            return tried + drive.message();
        }
        if (Status writable = checkCanCreateIn(*drive); !writable) {
            return tried + "drive C: cannot be written (" + writable.message() +
                   "); make it writable (or set BEACONS_C to a writable directory) and start again";
        }
        Result<std::filesystem::path> target = drives_.hostPath(parameterFilePath);
        if (!target) {
            return tried + target.message();
        }
        if (Status onDrive = drives_.checkStaysOnDrive(parameterFilePath, *target); !onDrive) {
            return tried + onDrive.message();
        }
        Result<std::filesystem::path> floppy = drives_.hostPath("A:\\BEACON.PAR");
        if (!floppy) {
            return tried + floppy.message() + ": put the distribution's floppy in drive A:";
        }
        // Read just to learn whether and why it fails; the content is not used.
        const FileRead source = readTextFile(*floppy);
        if (!source.ok && source.failure == ReadFailure::Missing) {
            return tried + "put the distribution's BEACON.PAR on drive A: (or C:) and start again";
        }
        if (!source.ok) {
            return tried + source.message;
        }
        return tried + "check drives A: and C: and start again";
    }

    ProgramOutcome afterRead() {
        // Esc in the menu leaves this 0, so it starts the scanner just as the scan button does.
        state_.menuChoice = 0;
        if (LoadResult r = dialogs_.runOpeningMenu(); !r.ok()) {
            return failedLoad(r);
        }
        if (state_.menuChoice != 1) {
            return startScanner(toolkit_, commands_);
        }

        // The edits stay in memory until the write below, so a failed load in one of these three
        // dialogs ends the program with the parameter file unwritten.
        if (LoadResult r = dialogs_.editBeaconList(); !r.ok()) {
            return failedLoad(r);
        }
        if (LoadResult r = dialogs_.editFrequencies(); !r.ok()) {
            return failedLoad(r);
        }
        if (LoadResult r = dialogs_.editTransceiverSettings(); !r.ok()) {
            return failedLoad(r);
        }
        // The file is written before the last question is asked, so the answer there decides only
        // whether the scan follows. If the write fails, the rescue copy is attempted while the
        // error line is put together, and the question is not asked.
        if (Status saved = writeParameterFile(drives_, state_.params); !saved) {
            return failed(failedSaveLine(saved.message(),
                                         writeRescueCopy(rescueDirectory_, state_.params),
                                         drives_.hostPath(parameterFilePath)));
        }
        // Cleared so that Esc in the last dialog ends the program without a scan.
        state_.scanAfterSave = 0;
        if (LoadResult r = dialogs_.askSaveOrScan(); !r.ok()) {
            return failedLoad(r);
        }
        if (state_.scanAfterSave == 1) {
            return startScanner(toolkit_, commands_);
        }
        return ProgramOutcome{};
    }

    Toolkit& toolkit_;
    CommandProcessor& commands_;
    const Drives& drives_;
    std::filesystem::path rescueDirectory_;
    // Must stay above dialogs_, as must toolkit_: members are built in declaration order, and the
    // constructor of dialogs_ already asks the toolkit for its console. That happens before run
    // has started the toolkit.
    EditorState state_;
    EditorDialogs dialogs_{toolkit_, state_};
};

}  // namespace

// The Editor lives only for this call and keeps references to the first three arguments, while the
// rescue directory is copied.
ProgramOutcome runEditor(Toolkit& toolkit, CommandProcessor& commands, const Drives& drives,
                         const std::filesystem::path& rescueDirectory) {
    Editor editor(toolkit, commands, drives, rescueDirectory);
    return editor.run();
}

}  // namespace beacons
