// The rescue file of a failed save: a new name each time, the set in the
// parameter file's format, and an error line whose command copies it back.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/rescue_copy.h"
#include "params/parameter_file.h"
#include "tests/editor/editor_fixture.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::sampleParameters;
using testing::TempDir;
using testing::writeBytes;

// Two saves into the same directory must give two numbered files, each holding its own set, and
// the directory is created on the way. The later tests cover the failing paths and the text shown
// to the user, where shell quoting keeps the suggested cp command usable for any path.
TEST(RescueCopy, NewNameEachTimeAndNothingOverwritten) {
    TempDir tmp("beacons-rescue");
    const fs::path dir = tmp.path() / "data" / "beacons";  // made when missing
    ParameterSet first = sampleParameters();
    ParameterSet second = sampleParameters();
    // Makes the two sets differ, so a second save that overwrote the first file would be noticed.
    second.callsign[0] = "PA3ZZ ";
    Result<fs::path> one = writeRescueCopy(dir, first);
    ASSERT_TRUE(one) << one.message();
    Result<fs::path> two = writeRescueCopy(dir, second);
    ASSERT_TRUE(two) << two.message();
    EXPECT_EQ(*one, dir / "BEACON-rescued-1.PAR");
    EXPECT_EQ(*two, dir / "BEACON-rescued-2.PAR");
    EXPECT_EQ(readBytes(*one), formatParameterBytes(first));
    EXPECT_EQ(readBytes(*two), formatParameterBytes(second));
}

TEST(RescueCopy, DirectoryThatCannotBeMadeIsAFailure) {
    TempDir tmp("beacons-rescue");
    // A regular file stands where a parent directory is needed, so creating "beacons" below it
    // fails.
    writeBytes(tmp.path() / "file", "x");
    EXPECT_FALSE(writeRescueCopy(tmp.path() / "file" / "beacons", sampleParameters()));
    EXPECT_FALSE(writeRescueCopy(fs::path{}, sampleParameters()));
}

TEST(RescueCopy, ShellQuotingKeepsEveryCharacter) {
    EXPECT_EQ(shellQuoted("/home/a b/x"), "'/home/a b/x'");
    // A single quote cannot appear inside single quotes: the text is closed, an escaped quote
    // added, and the quoting reopened.
    EXPECT_EQ(shellQuoted("it's $HOME `x`"), "'it'\\''s $HOME `x`'");
}

TEST(RescueCopy, ErrorLineNamesTheFileAndTheCommand) {
    const std::string saved = "Cannot write C:\\BEACON.PAR: No space left on device";
    EXPECT_EQ(failedSaveLine(saved, fs::path("/d/BEACON-rescued-1.PAR"), fs::path("/c/BEACON.PAR")),
              saved +
                  "; the edits are kept in /d/BEACON-rescued-1.PAR, copy them back with: cp "
                  "'/d/BEACON-rescued-1.PAR' '/c/BEACON.PAR'");
    // The second argument may also be a failure; its reason then follows the original save error,
    // which must still come first.
    const std::string both =
        failedSaveLine(saved, Status::failure("/d cannot be made: Read-only file system"),
                       fs::path("/c/BEACON.PAR"));
    EXPECT_EQ(both.find(saved), 0u);
    EXPECT_NE(both.find("Read-only file system"), std::string::npos);
}

}  // namespace
}  // namespace beacons
