/*
 * Runs command lines through a DosCommandProcessor over a temporary directory tree and checks
 * which file is started, with which arguments, and what the screen says when none is. The fixture
 * builds the folders and enters cwd/, a test lays out programs, and run() hands one line to a
 * newly built processor. The recording runner and the memory screen outlive that processor and
 * hold the result for the checks. The last test covers the other input of the search, the
 * directory list made from PATH.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/clock/virtual_clock.h"
#include "platform/command/dos_command_processor.h"
#include "platform/text/memory_text_screen.h"
#include "tests/platform/command_fakes.h"
#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

// Programs may lie in own/ (the running program's directory), cwd/ (made the
// current directory), path1/ and path2/ (PATH), and C:.
class ProgramLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* dir : {"own", "cwd", "path1", "path2", "C"}) {
            fs::create_directories(tmp_ / dir);
        }
        // The working directory belongs to the whole process, so it is saved before the change and
        // TearDown can put it back for later tests.
        oldCwd_ = fs::current_path();
        fs::current_path(tmp_ / "cwd");
    }
    // Runs before the members are destroyed, so the process has left cwd/ by the time tmp_ goes.
    void TearDown() override { fs::current_path(oldCwd_); }

    // Mode 0755 matters: without execute permission the lookup passes the file over.
    void program(const std::string& relative) { writeFile(tmp_ / relative, "#!/bin/sh\n", 0755); }
    // The current directory is not among the arguments; cwd/ takes part only because SetUp made it
    // the process's working directory.
    Status run(const std::string& line) {
        DosCommandProcessor processor(drives_, screen_, runner_, input_, clock_, setter_,
                                      tmp_ / "own", {tmp_ / "path1", tmp_ / "path2"});
        return processor.run(line);
    }
    // Gives an empty path unless exactly one program was started, so a second start fails the
    // comparison just as no start does.
    fs::path ranProgram() const {
        return runner_.calls.size() == 1 ? runner_.calls[0].program : fs::path();
    }

    TempDir tmp_;
    fs::path oldCwd_;
    // Must stay below tmp_, which its initializer uses. With C: as the one drive, Q: is unknown.
    Drives drives_{{{'C', tmp_ / "C"}}, 'C'};
    MemoryTextScreen screen_;
    testing::RecordingRunner runner_;
    testing::ScriptedLineInput input_;
    VirtualClock clock_{0};
    testing::FakeClockSetter setter_;
};

struct LookupCase {
    const char* name;
    std::vector<std::string> programs;  // laid out before the run
    std::string line;
    std::string expected;  // the program run, relative; "" for none
};

class ProgramLookupOrder : public ProgramLookup,
                           public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ProgramLookupOrder, FindsTheFirstInOrder) {
    for (const std::string& p : GetParam().programs) {
        program(p);
    }
    // A name that is not found still gives a good status; the user learns of it from the screen
    // alone.
    EXPECT_TRUE(run(GetParam().line));
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(runner_.calls.empty());
        EXPECT_EQ(screen_.transcript(), "Bad command or file name\n");
    } else {
        EXPECT_EQ(ranProgram(), tmp_ / GetParam().expected);
        EXPECT_EQ(screen_.transcript(), "");
    }
}

// Position in PATH decides, not the order of creation: ThenPathInOrder writes path2 first and
// still expects path1. BEACONS.EXE is tried as typed and also finds a file called beacons. A name
// with a drive is looked up there alone, so C:\DCF.EXE does not fall back to own/dcf.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramLookupOrder,
    ::testing::Values(
        LookupCase{"OwnDirectoryFirst",
                   {"own/beacons", "cwd/beacons", "path1/beacons"},
                   "BEACONS.EXE",
                   "own/beacons"},
        LookupCase{
            "ThenCurrentDirectory", {"cwd/beacons", "path1/beacons"}, "BEACONS.EXE", "cwd/beacons"},
        LookupCase{
            "ThenPathInOrder", {"path2/beacons", "path1/beacons"}, "beacons.exe", "path1/beacons"},
        LookupCase{"LaterPathEntry", {"path2/beacons"}, "BEACONS.EXE", "path2/beacons"},
        LookupCase{
            "ExactNameFirst", {"own/BEACONS.EXE", "own/beacons"}, "BEACONS.EXE", "own/BEACONS.EXE"},
        LookupCase{"NotFound", {"own/rigset"}, "BEACONS.EXE", ""},
        LookupCase{"NotExecutableIsNotAProgram", {}, "BEACONS.EXE", ""},
        LookupCase{"DosPath", {"C/dcf", "own/dcf"}, "C:\\DCF.EXE", "C/dcf"},
        LookupCase{"DosPathMissing", {"own/dcf"}, "C:\\DCF.EXE", ""},
        LookupCase{"ShellSyntaxIsPartOfTheName", {"own/beacons"}, "BEACONS.EXE;ls", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramLookup, NonExecutableFileIsSkipped) {
    // own/ is searched first, so this file would win if its name alone counted.
    writeFile(tmp_ / "own/beacons", "data", 0644);
    program("path1/beacons");
    EXPECT_TRUE(run("BEACONS.EXE"));
    EXPECT_EQ(ranProgram(), tmp_ / "path1/beacons");
}

TEST_F(ProgramLookup, WordsAfterTheNameAreTheArguments) {
    program("own/beacons");
    // Repeated blanks separate words without making empty arguments, and $(two) and the quotes
    // arrive as plain characters because no shell reads the line.
    EXPECT_TRUE(run("  beacons.exe  one  $(two) 'three' "));
    ASSERT_EQ(runner_.calls.size(), 1u);
    EXPECT_EQ(runner_.calls[0].arguments, (std::vector<std::string>{"one", "$(two)", "'three'"}));
}

TEST_F(ProgramLookup, EmptyLineDoesNothing) {
    EXPECT_TRUE(run("   "));
    EXPECT_TRUE(runner_.calls.empty());
    EXPECT_EQ(screen_.transcript(), "");
}

TEST_F(ProgramLookup, UnknownDriveIsSaid) {
    EXPECT_TRUE(run("Q:\\DCF.EXE"));
    EXPECT_EQ(screen_.transcript(), "Invalid drive specification\n");
}

TEST_F(ProgramLookup, ProgramThatCannotStartIsSaidNotFailed) {
    program("own/beacons");
    // The fake runner returns this report for the start, so the lookup itself succeeds and only
    // the launch goes wrong.
    runner_.report = {RunOutcome::CannotStart, "Exec format error"};
    EXPECT_TRUE(run("BEACONS.EXE"));
    EXPECT_EQ(screen_.transcript(), "Cannot run BEACONS.EXE: Exec format error\n");
}

TEST_F(ProgramLookup, LackOfResourcesIsAFailure) {
    program("own/beacons");
    runner_.report = {RunOutcome::OutOfResources, "Resource temporarily unavailable"};
    // Unlike CannotStart, this outcome comes back as a failed status, whose message must still
    // name the program.
    Status status = run("BEACONS.EXE");
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find("BEACONS.EXE"), std::string::npos);
}

TEST(SearchPath, ComesFromPathWithEmptyEntriesAsCurrentDirectory) {
    // The three colons make four entries; the second and the last are empty and become ".".
    // Without PATH the list is empty, not ".".
    auto dirs = searchPathFrom(Environment::fromMap({{"PATH", "/usr/bin::/bin:"}}));
    EXPECT_EQ(dirs, (std::vector<fs::path>{"/usr/bin", ".", "/bin", "."}));
    EXPECT_TRUE(searchPathFrom(Environment::fromMap({})).empty());
}

}  // namespace
}  // namespace beacons
