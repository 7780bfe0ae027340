// Reading and saving C:\BEACON.PAR on a drive.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "params/parameter_file.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

ParameterSet sampleSet() {
    ParameterSet p;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        p.callsign[i] = "K" + std::to_string(i) + "   ";
        p.location[i] = "Place, " + std::to_string(i);
    }
    p.frequency = {"14100000", "18110000", "21150000", "24930000", "28200000"};
    p.settings = {"1", "2", "600", "7", "3", "a", "b", "c", "d", "e"};
    return p;
}

class ParameterFileOnDrive : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir.path() / "BEACON.PAR"; }
    TempDir dir;
    Drives drives{{{'C', dir.path()}}};
};

TEST_F(ParameterFileOnDrive, SavedSetReadsBackWithTheFormattedBytes) {
    const ParameterSet saved = sampleSet();
    ASSERT_TRUE(writeParameterFile(drives, saved)) << "save";
    EXPECT_EQ(readBytes(file()), formatParameterBytes(saved));

    ParameterSet read;
    const ParameterFileRead result = readParameterFile(drives, read);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(read, saved);
}

TEST_F(ParameterFileOnDrive, SaveReplacesLongerOldFile) {
    writeBytes(file(), std::string(5000, 'x'));
    ASSERT_TRUE(writeParameterFile(drives, sampleSet()));
    EXPECT_EQ(readBytes(file()), formatParameterBytes(sampleSet()));
}

TEST_F(ParameterFileOnDrive, NameMatchesWhateverItsCase) {
    writeBytes(dir.path() / "beacon.par", formatParameterBytes(sampleSet()));
    ParameterSet read;
    EXPECT_TRUE(readParameterFile(drives, read).ok());
    EXPECT_EQ(read, sampleSet());
}

TEST_F(ParameterFileOnDrive, MissingFileIsToldApartAndNamed) {
    ParameterSet read = sampleSet();
    const ParameterFileRead result = readParameterFile(drives, read);
    EXPECT_EQ(result.outcome, ParameterReadOutcome::Missing);
    EXPECT_NE(result.message.find("C:\\BEACON.PAR"), std::string::npos) << result.message;
    EXPECT_EQ(read, sampleSet());
}

TEST_F(ParameterFileOnDrive, ShortFileFailsWithTheItemCount) {
    std::string bytes = formatParameterBytes(sampleSet());
    bytes.resize(bytes.rfind("\"e\""));  // 32 lines: the last setting is gone
    writeBytes(file(), bytes);

    ParameterSet read = sampleSet();
    read.settings[0] = "untouched";
    const ParameterFileRead result = readParameterFile(drives, read);
    EXPECT_EQ(result.outcome, ParameterReadOutcome::Failed);
    EXPECT_NE(result.message.find("C:\\BEACON.PAR"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("50 of 51"), std::string::npos) << result.message;
    EXPECT_EQ(read.settings[0], "untouched");
    EXPECT_FALSE(result.status().ok());
}

TEST(ParameterFileNoDrive, DriveNotReadyIsAFailureNotMissing) {
    const Drives noDrives{{}};
    ParameterSet read;
    const ParameterFileRead result = readParameterFile(noDrives, read);
    EXPECT_EQ(result.outcome, ParameterReadOutcome::Failed);
    EXPECT_NE(result.message.find("C:\\BEACON.PAR"), std::string::npos) << result.message;

    const Status saved = writeParameterFile(noDrives, sampleSet());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("C:\\BEACON.PAR"), std::string::npos) << saved.message();
}

// A file-size limit below the new file's size makes the save fail part-way,
// like a full disk; the old file must still be there, whole.
TEST_F(ParameterFileOnDrive, FailedSaveLeavesTheOldFileWhole) {
    const std::string old = "old file, kept";
    writeBytes(file(), old);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64;
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status saved = writeParameterFile(drives, sampleSet());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("C:\\BEACON.PAR"), std::string::npos) << saved.message();
    EXPECT_EQ(readBytes(file()), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "BEACON.PAR") << "temporary file left behind";
}

}  // namespace
}  // namespace beacons
