/*
 * Checks the COPY command end to end on real files in a temporary directory. The fixture lays out
 * drives A: and C: and runs one command line through a command processor whose screen, program
 * runner, input and clock are in-memory doubles; the tests then compare the screen transcript and
 * the files on disk. A first table covers names, destinations, error texts and shell characters. A
 * second one plants symbolic links in C: and checks that a copy ending outside the drive is
 * refused.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock/virtual_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/text/memory_text_screen.h"
#include "tests/platform/command_fakes.h"
#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::listTree;
using testing::readBytes;
using testing::TempDir;
using testing::writeFile;

constexpr const char* oneCopiedLine = "        1 file(s) copied\n";
constexpr const char* noneCopiedLine = "        0 file(s) copied\n";

struct CopyCase {
    const char* name;
    std::string command;
    std::string transcript;
    // Files below C: afterwards (relative host path -> contents).
    std::map<std::string, std::string> driveC;
};

// A: holds the distribution floppy; C: an old parameter file and a
// directory; E: is a drive whose directory is missing.
class CopyFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(tmp_ / "A/BEACON.PAR", "floppy");
        writeFile(tmp_ / "A/rigset", "#!/bin/sh\n", 0755);
        writeFile(tmp_ / "C/old.txt", "old");
        fs::create_directories(tmp_ / "C/Progs");
    }
    std::map<std::string, std::string> filesOnC() const {
        std::map<std::string, std::string> files;
        for (const std::string& entry : listTree(tmp_ / "C")) {
            if (fs::is_regular_file(tmp_ / "C" / entry)) {
                files[entry] = readBytes(tmp_ / "C" / entry);
            }
        }
        return files;
    }
    // Builds a new processor for each command, while the drives, screen and fakes belong to the
    // fixture: a second run in the same test adds to the same transcript and call list.
    Status run(const std::string& command) {
        DosCommandProcessor processor(drives_, screen_, runner_, input_, clock_, setter_,
                                      tmp_ / "own");
        return processor.run(command);
    }

    // Declared before drives_, whose initialiser takes paths from it; members are built in order
    // of declaration.
    TempDir tmp_;
    // Built before SetUp creates the files. Nothing creates the directory E, which makes E: known
    // but not ready, unlike Q:, which has no entry at all.
    Drives drives_{{{'A', tmp_ / "A"}, {'C', tmp_ / "C"}, {'E', tmp_ / "E"}}, 'C'};
    MemoryTextScreen screen_;
    testing::RecordingRunner runner_;
    testing::ScriptedLineInput input_;
    VirtualClock clock_{0};
    testing::FakeClockSetter setter_;
};

class CopyCommand : public CopyFixture, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyCommand, CopiesAsDosDoes) {
    // run succeeds even when nothing could be copied: a refused copy is reported on the screen,
    // not through the status.
    EXPECT_TRUE(run(GetParam().command));
    EXPECT_EQ(screen_.transcript(), GetParam().transcript);
    std::map<std::string, std::string> expected = {{"old.txt", "old"}};
    // An entry for old.txt overwrites the starting value, any other path is added. The map
    // comparison is exact, so a case with an empty driveC checks that the failed copy left no new
    // file behind and old.txt unchanged.
    for (const auto& [path, contents] : GetParam().driveC) {
        expected[path] = contents;
    }
    EXPECT_EQ(filesOnC(), expected);
    // The processor must do the copy itself; with no program started, characters such as ; and |
    // reach no shell.
    EXPECT_TRUE(runner_.calls.empty()) << "COPY started a program";
}

// Contents, not a name: what SetUp writes to BEACON.PAR. This and programText must match the
// literals in SetUp, or the expected files differ.
const std::string floppyName = "floppy";
const std::string programText = "#!/bin/sh\n";

// A directory destination keeps the source's name as stored on the host: RIGSET.EXE finds A/rigset
// and lands as C/rigset. A destination naming an existing file in other case replaces that file,
// so OLD.TXT writes old.txt, while a new name keeps its typed spelling, as Saved.Par does.
// Everything after the source is one destination: in QuotesAndBlanks the three blanks before C:
// and the two at the end vanish, but quotes, inner blanks, & and | stay in the file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyCommand,
    ::testing::Values(
        CopyCase{"IntoDriveRoot",
                 "COPY A:\\BEACON.PAR C:\\",
                 oneCopiedLine,
                 {{"BEACON.PAR", floppyName}}},
        CopyCase{"IntoDriveLetter",
                 "copy a:\\beacon.par c:",
                 oneCopiedLine,
                 {{"BEACON.PAR", floppyName}}},
        CopyCase{"IntoDirectory",
                 "copy A:\\BEACON.PAR C:\\PROGS",
                 oneCopiedLine,
                 {{"Progs/BEACON.PAR", floppyName}}},
        CopyCase{"IntoDirectoryWithBackslash",
                 "copy A:\\BEACON.PAR C:\\progs\\",
                 oneCopiedLine,
                 {{"Progs/BEACON.PAR", floppyName}}},
        CopyCase{"ToANewName",
                 "copy A:\\BEACON.PAR C:\\Saved.Par",
                 oneCopiedLine,
                 {{"Saved.Par", floppyName}}},
        CopyCase{"OverAnExistingFileOfOtherCase",
                 "copy A:\\BEACON.PAR C:\\OLD.TXT",
                 oneCopiedLine,
                 {{"old.txt", floppyName}}},
        CopyCase{"ProgramByItsDosName",
                 "copy A:\\RIGSET.EXE C:\\",
                 oneCopiedLine,
                 {{"rigset", programText}}},
        CopyCase{"ProgramToADirectory",
                 "copy A:\\RIGSET.EXE C:\\Progs",
                 oneCopiedLine,
                 {{"Progs/rigset", programText}}},
        CopyCase{"MissingSource",
                 "COPY A:\\NOPE.PAR C:\\",
                 std::string("File not found - A:\\NOPE.PAR\n") + noneCopiedLine,
                 {}},
        CopyCase{"OntoItself",
                 "COPY C:\\OLD.TXT C:\\",
                 std::string("File cannot be copied onto itself\n") + noneCopiedLine,
                 {}},
        CopyCase{"OntoItselfByName",
                 "COPY C:\\old.txt c:\\OLD.TXT",
                 std::string("File cannot be copied onto itself\n") + noneCopiedLine,
                 {}},
        CopyCase{"SourceDriveUnknown",
                 "COPY Q:\\BEACON.PAR C:\\",
                 std::string("Invalid drive specification\n") + noneCopiedLine,
                 {}},
        CopyCase{"DestinationDriveUnknown",
                 "COPY A:\\BEACON.PAR Q:\\",
                 std::string("Invalid drive specification\n") + noneCopiedLine,
                 {}},
        CopyCase{"SourceDriveNotReady",
                 "COPY E:\\BEACON.PAR C:\\",
                 std::string("Drive E: is not ready\n") + noneCopiedLine,
                 {}},
        CopyCase{"DestinationDriveNotReady",
                 "COPY A:\\BEACON.PAR E:\\",
                 std::string("Drive E: is not ready\n") + noneCopiedLine,
                 {}},
        CopyCase{"DestinationDirectoryMissing",
                 "COPY A:\\BEACON.PAR C:\\NODIR\\X.PAR",
                 std::string("Path not found\n") + noneCopiedLine,
                 {}},
        CopyCase{"DestinationNamedAsMissingDirectory",
                 "COPY A:\\BEACON.PAR C:\\NODIR\\",
                 std::string("Path not found\n") + noneCopiedLine,
                 {}},
        CopyCase{"DestinationMissing", "copy A:\\RIGSET.EXE ", "Required parameter missing\n", {}},
        CopyCase{"NoParameters", "COPY", "Required parameter missing\n", {}},
        CopyCase{"ShellCommandSeparator",
                 "copy A:\\BEACON.PAR C:\\x;touch pwned",
                 oneCopiedLine,
                 {{"x;touch pwned", floppyName}}},
        CopyCase{"ShellSubstitution",
                 "copy A:\\BEACON.PAR C:\\$(touch pwned)`id`",
                 oneCopiedLine,
                 {{"$(touch pwned)`id`", floppyName}}},
        CopyCase{"QuotesAndBlanks",
                 "copy A:\\BEACON.PAR   C:\\\"my file\" & 'x' | y  ",
                 oneCopiedLine,
                 {{"\"my file\" & 'x' | y", floppyName}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain TEST_F on a parameterised fixture: there is no parameter here, so GetParam must not be
// called.
TEST_F(CopyCommand, CopiedProgramKeepsItsExecutableBits) {
    ASSERT_TRUE(run("copy A:\\RIGSET.EXE C:\\"));
    // SetUp gives the source 0755; programPath below accepts only an executable file, so losing
    // the bits would make the copy unusable as a program.
    EXPECT_EQ(fs::status(tmp_ / "C/rigset").permissions(), fs::perms(0755));
    EXPECT_TRUE(drives_.programPath("C:\\RIGSET.EXE").ok());
}

TEST_F(CopyCommand, CopyReplacesAnOlderCopy) {
    ASSERT_TRUE(run("COPY A:\\BEACON.PAR C:\\"));
    writeFile(tmp_ / "A/BEACON.PAR", "newer");
    ASSERT_TRUE(run("COPY A:\\BEACON.PAR C:\\"));
    EXPECT_EQ(readBytes(tmp_ / "C/BEACON.PAR"), "newer");
    EXPECT_EQ(screen_.transcript(), std::string(oneCopiedLine) + oneCopiedLine);
}

// Links in C: that lead off the drive, or back onto it. Paths in a case are
// relative to the temporary directory; "outside" and "C2" are no drives, and
// a link target starting with "@/" is absolute, in the temporary directory.
struct LinkCase {
    const char* name;
    // Created in this order; a link may be made before its target exists, as C/one is in
    // ChainOfLinksOut. A relative target counts from the link's own directory.
    std::vector<std::pair<std::string, std::string>> links;  // link -> target
    std::string command;
    std::string refusedPath;  // where the copy would have landed; empty: copied
    std::string landsAt;      // where the copy lands when it is not refused
};

// GoogleTest finds this by argument type and prints the case name in failure output instead of the
// raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyThroughLinks : public CopyFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(CopyThroughLinks, NeverWritesOffTheDrive) {
    const LinkCase& c = GetParam();
    writeFile(tmp_ / "outside/BEACON.PAR", "mine");
    fs::create_directories(tmp_ / "C2");
    for (const auto& [link, target] : c.links) {
        const fs::path stored =
            target.rfind("@/", 0) == 0 ? tmp_ / target.substr(2) : fs::path(target);
        fs::create_symlink(stored, tmp_ / link);
    }
    // Names catch a file newly created in outside, such as rigset; the check of BEACON.PAR's
    // contents catches an overwrite, which leaves the names as they were.
    const std::set<std::string> outsideBefore = listTree(tmp_ / "outside");
    ASSERT_TRUE(run(c.command));
    EXPECT_EQ(listTree(tmp_ / "outside"), outsideBefore) << screen_.transcript();
    EXPECT_EQ(readBytes(tmp_ / "outside/BEACON.PAR"), "mine");
    if (!c.refusedPath.empty()) {
        // C2 is a sibling whose path starts with the text of the drive directory's path, so a
        // plain string prefix test would take it for a part of C:.
        EXPECT_TRUE(listTree(tmp_ / "C2").empty());
        // Cuts the destination as typed from behind the command's last blank: copy A:\RIGSET.EXE
        // C:\one gives C:\one. A refused case must therefore have no blank in or after its
        // destination.
        const std::string destination = c.command.substr(c.command.rfind(' ') + 1);
        EXPECT_EQ(screen_.transcript(), destination + " leads outside drive C: (to " +
                                            (tmp_ / c.refusedPath).string() + ")\n" +
                                            noneCopiedLine);
    } else {
        EXPECT_EQ(screen_.transcript(), oneCopiedLine);
        // Holds for cases that copy RIGSET.EXE; a landing case with another source would need its
        // own expected contents.
        EXPECT_EQ(readBytes(tmp_ / c.landsAt), programText);
    }
}

// What counts is where the path ends after its links are followed, not the way there: C/round goes
// through outside and back to C/Progs and is copied, while C/one reaches outside by way of C/two
// and is refused. FileLinkOutToANewName points at outside/rigset, which does not exist, so a
// dangling link has to be followed as well.
INSTANTIATE_TEST_SUITE_P(Links, CopyThroughLinks,
                         ::testing::Values(LinkCase{"DirectoryLinkOut",
                                                    {{"C/Progs/bin", "../../outside"}},
                                                    "copy A:\\RIGSET.EXE C:\\PROGS\\BIN",
                                                    "outside/rigset",
                                                    ""},
                                           LinkCase{"AbsoluteDirectoryLinkOut",
                                                    {{"C/bin", "@/outside"}},
                                                    "copy A:\\RIGSET.EXE C:\\bin\\",
                                                    "outside/rigset",
                                                    ""},
                                           LinkCase{"FileLinkOutToANewName",
                                                    {{"C/rigset", "../outside/rigset"}},
                                                    "copy A:\\RIGSET.EXE C:\\",
                                                    "outside/rigset",
                                                    ""},
                                           LinkCase{
                                               "FileLinkOutOverAFile",
                                               {{"C/Progs/BEACON.PAR", "../../outside/BEACON.PAR"}},
                                               "copy A:\\BEACON.PAR C:\\Progs",
                                               "outside/BEACON.PAR",
                                               ""},
                                           LinkCase{"ChainOfLinksOut",
                                                    {{"C/one", "two"}, {"C/two", "../outside"}},
                                                    "copy A:\\RIGSET.EXE C:\\one",
                                                    "outside/rigset",
                                                    ""},
                                           LinkCase{"NeighbourWhoseNameStartsLikeTheDrive",
                                                    {{"C/next", "../C2"}},
                                                    "copy A:\\RIGSET.EXE C:\\next",
                                                    "C2/rigset",
                                                    ""},
                                           LinkCase{"LinkWithinTheDrive",
                                                    {{"C/here", "Progs"}},
                                                    "copy A:\\RIGSET.EXE C:\\here",
                                                    "",
                                                    "C/Progs/rigset"},
                                           LinkCase{"AbsoluteLinkWithinTheDrive",
                                                    {{"C/here", "@/C/Progs"}},
                                                    "copy A:\\RIGSET.EXE C:\\here",
                                                    "",
                                                    "C/Progs/rigset"},
                                           LinkCase{"LinkOutAndBackIn",
                                                    {{"C/round", "../outside/../C/Progs"}},
                                                    "copy A:\\RIGSET.EXE C:\\round",
                                                    "",
                                                    "C/Progs/rigset"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive whose directory is itself reached through a link is that drive.
TEST_F(CopyFixture, DriveDirectoryBehindALink) {
    // The destination resolves to C/Progs, which does not lie below drive-c as text; the copy is
    // accepted only if the drive's own directory is resolved as well.
    fs::create_symlink(tmp_ / "C", tmp_ / "drive-c");
    drives_ = Drives({{'A', tmp_ / "A"}, {'C', tmp_ / "drive-c"}}, 'C');
    ASSERT_TRUE(run("copy A:\\RIGSET.EXE C:\\Progs"));
    EXPECT_EQ(screen_.transcript(), oneCopiedLine);
    EXPECT_EQ(readBytes(tmp_ / "C/Progs/rigset"), programText);
}

}  // namespace
}  // namespace beacons
