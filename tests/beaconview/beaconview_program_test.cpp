// beaconview from arguments to exit status, on a drive A: in a temporary
// directory: the default file, a named one, the picture, colour choice and
// every way to fail.

#include "beaconview/beaconview_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/beaconview/result_fixture.h"
#include "tests/platform/temp_dir.h"

namespace beacons::view {
namespace {

using namespace viewtest;

// Runs the whole program in process through runBeaconview: the fixture's run() hands it arguments,
// an environment, a byte sink for its output and whether that is a terminal, and returns a ViewRun
// with the outcome and the bytes written. Tests put their files into a temporary directory, whose
// folder A stands for drive A:. Status 0 is success, 1 a file or drive that cannot be used and 2 a
// wrong command line; failures come back as an error line in the outcome, not in the output.
struct ViewRun {
    ProgramOutcome outcome;
    std::string out;
};

class BeaconviewProgram : public ::testing::Test {
  protected:
    // The environment is empty unless given, so a NO_COLOR set where the tests run has no
    // influence.
    ViewRun run(std::vector<std::string> args, bool terminal = false,
                std::map<std::string, std::string> env = {}) {
        const Environment environment = Environment::fromMap(std::move(env));
        StringByteSink out;
        ViewPlatform platform{drives, environment, out, terminal};
        ProgramOutcome outcome = runBeaconview(args, platform);
        return {outcome, out.bytes()};
    }

    // Declared before drives, whose initialiser reads dir.path(); members are initialised in this
    // order.
    testing::TempDir dir;
    Drives drives{{{'A', dir.path() / "A"}}};
};

TEST_F(BeaconviewProgram, ShowsTheDefaultFileOnDriveA) {
    testing::writeFile(dir / "A" / "beacon.txt", fixtureFile());  // any case, as on DOS
    // Without arguments the program looks for BEACON.TXT on drive A:, and finds the lower-case
    // name on disk.
    const ViewRun r = run({});
    EXPECT_EQ(r.outcome.exitStatus, 0) << r.outcome.errorLine;
    EXPECT_NE(r.out.find("a:\\BEACON.TXT"), std::string::npos);
    EXPECT_NE(r.out.find("90 of 90 entries read"), std::string::npos);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

TEST_F(BeaconviewProgram, ColourOnlyOnATerminalWithoutNoColor) {
    testing::writeFile(dir / "r.txt", fixtureFile());
    struct Case {
        bool terminal;
        std::map<std::string, std::string> env;
        bool colour;
    } cases[] = {
        {true, {}, true},
        {true, {{"NO_COLOR", "1"}}, false},
        {true, {{"NO_COLOR", ""}}, true},  // set but empty does not count
        {false, {}, false},
    };
    for (const Case& c : cases) {
        const ViewRun r = run({(dir / "r.txt").string()}, c.terminal, c.env);
        EXPECT_EQ(r.outcome.exitStatus, 0);
        EXPECT_EQ(r.out.find("\x1b[") != std::string::npos, c.colour)
            << c.terminal << " " << c.env.size();
    }
}

TEST_F(BeaconviewProgram, WritesThePictureToAFileOrStdout) {
    testing::writeFile(dir / "r.txt", fixtureFile());
    const ViewRun toFile = run({"--svg", (dir / "grid.svg").string(), (dir / "r.txt").string()});
    EXPECT_EQ(toFile.outcome.exitStatus, 0) << toFile.outcome.errorLine;
    EXPECT_EQ(toFile.out, "");
    const std::string svg = testing::readBytes(dir / "grid.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // The option may follow the file, and - means standard output; the bytes must equal those of
    // the file.
    const ViewRun toStdout = run({(dir / "r.txt").string(), "--svg", "-"});
    EXPECT_EQ(toStdout.outcome.exitStatus, 0);
    EXPECT_EQ(toStdout.out, svg);
}

// The picture's path is written as what it is: a link's target is replaced
// and the link stays, a device or FIFO is written into, never replaced.
TEST_F(BeaconviewProgram, PictureGoesWherePathLeads) {
    testing::writeFile(dir / "r.txt", fixtureFile());
    const std::string result = (dir / "r.txt").string();
    // The old content shows later whether the picture really replaced what the link points to.
    testing::writeFile(dir / "pictures/grid.svg", "old");
    std::filesystem::create_symlink(dir / "pictures/grid.svg", dir / "link.svg");
    std::filesystem::create_symlink("/dev/null", dir / "null.svg");
    const std::filesystem::path fifo = dir / "fifo.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(run({"--svg", (dir / "link.svg").string(), result}).outcome.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.svg"));
    EXPECT_EQ(testing::readBytes(dir / "pictures/grid.svg").rfind("<?xml", 0), 0u);

    EXPECT_EQ(run({"--svg", (dir / "null.svg").string(), result}).outcome.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "null.svg"));
    // A file written beside the target and renamed over it would turn the device into a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // No process has the FIFO open for reading, and a plain open for writing would wait for one
    // without end. The program has to report this instead and leave the FIFO in place.
    const ViewRun unread = run({"--svg", fifo.string(), result});
    EXPECT_EQ(unread.outcome.exitStatus, 1);
    EXPECT_NE(unread.outcome.errorLine.find("nothing reads"), std::string::npos)
        << unread.outcome.errorLine;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Each of these would hurt a simple read: a FIFO without a writer blocks, /dev/zero never ends,
// and 200000 blanks are more than the program accepts.
TEST_F(BeaconviewProgram, ResultFileMustBeARegularFileOfSensibleSize) {
    const std::filesystem::path fifo = dir / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    testing::writeFile(dir / "huge.txt", std::string(200000, ' '));
    for (const char* name : {"fifo.txt", "zero.txt", "huge.txt"}) {
        const ViewRun r = run({(dir / name).string()});
        EXPECT_EQ(r.outcome.exitStatus, 1) << name;
        EXPECT_NE(r.outcome.errorLine.find(name), std::string::npos) << r.outcome.errorLine;
    }
}

TEST_F(BeaconviewProgram, HelpAndVersionAnswer) {
    const ViewRun help = run({"--help"});
    EXPECT_EQ(help.outcome.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: beaconview", 0), 0u);
    const ViewRun version = run({"--version"});
    EXPECT_EQ(version.outcome.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("beaconview ", 0), 0u);
}

TEST_F(BeaconviewProgram, FailuresGiveOneLineAndTheirStatus) {
    // Well-formed quoted fields, but two of them on one line do not make a result file.
    testing::writeFile(dir / "par.txt", "\"DL1AB \",\"Town          \"\r\n");
    testing::writeFile(dir / "r.txt", fixtureFile());
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 1, "a:\\BEACON.TXT"},  // no file on drive A:
        {{(dir / "missing.txt").string()}, 1, "missing.txt"},
        {{(dir / "par.txt").string()}, 1, "not a result file"},
        {{dir.path().string()}, 1, ""},  // a directory
        {{"--svg", (dir / "no" / "such" / "dir.svg").string(), (dir / "r.txt").string()},
         1,
         "dir.svg"},
        {{"--svg"}, 2, "--svg"},
        {{"--colour"}, 2, "unknown option --colour"},
        {{"a", "b"}, 2, "one result file"},
    };
    // The output must stay untouched and the error must be a single line with no newline at its
    // end.
    for (const Case& c : cases) {
        const ViewRun r = run(c.args);
        SCOPED_TRACE(r.outcome.errorLine);
        EXPECT_EQ(r.outcome.exitStatus, c.status);
        EXPECT_NE(r.outcome.errorLine.find(c.says), std::string::npos);
        EXPECT_EQ(r.outcome.errorLine.find('\n'), std::string::npos);
        EXPECT_FALSE(r.outcome.errorLine.empty());
        EXPECT_EQ(r.out, "");
    }
    // A drive table without A: is a different failure from a drive without the file, as in the
    // first case. run() has A: built in, so the platform is made by hand here.
    Drives noDrive{{}};
    const Environment environment = Environment::fromMap({});
    StringByteSink out;
    ViewPlatform platform{noDrive, environment, out, false};
    const ProgramOutcome notReady = runBeaconview({}, platform);
    EXPECT_EQ(notReady.exitStatus, 1);
    EXPECT_NE(notReady.errorLine.find("not ready"), std::string::npos);
}

}  // namespace
}  // namespace beacons::view
