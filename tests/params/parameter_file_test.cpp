// Reading and saving C:\BEACON.PAR on a drive.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "params/parameter_file.h"
#include "tests/support/temp_files.h"

namespace beacons {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Gives equal sets on each call, so a test can save one and compare with another. The comma in
// "Place, 3" comes back whole only if the value is quoted, and the trailing blanks in "K3   " only
// if nothing trims them.
ParameterSet sampleSet() {
    ParameterSet p;
    for (std::size_t i = 0; i < beaconCount; ++i) {
        p.callsign[i] = "K" + std::to_string(i) + "   ";
        p.location[i] = "Place, " + std::to_string(i);
    }
    p.frequency = {"14100000", "18110000", "21150000", "24930000", "28200000"};
    // The ten settings differ from one another, so a shifted or swapped item shows up. The
    // short-file test searches for the last one, "e", in the formatted bytes.
    p.settings = {"1", "2", "600", "7", "3", "a", "b", "c", "d", "e"};
    return p;
}

class ParameterFileOnDrive : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir.path() / "BEACON.PAR"; }
    TempDir dir;
    // Must stay below dir, whose path it takes when it is initialised. Letter C is mapped to the
    // temporary directory, so C:\BEACON.PAR ends up as file().
    Drives drives{{{'C', dir.path()}}};
};

// Checks the bytes on disk against the formatter before reading them back, so a mistake made alike
// by saving and reading cannot cancel itself out.
TEST_F(ParameterFileOnDrive, SavedSetReadsBackWithTheFormattedBytes) {
    const ParameterSet saved = sampleSet();
    ASSERT_TRUE(writeParameterFile(drives, saved)) << "save";
    EXPECT_EQ(readBytes(file()), formatParameterBytes(saved));

    ParameterSet read;
    const ParameterFileRead result = readParameterFile(drives, read);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(read, saved);
}

// The 5000 bytes are far more than a formatted sample set takes, so an overwrite without
// truncation would leave a tail of x and fail the comparison.
TEST_F(ParameterFileOnDrive, SaveReplacesLongerOldFile) {
    writeBytes(file(), std::string(5000, 'x'));
    ASSERT_TRUE(writeParameterFile(drives, sampleSet()));
    EXPECT_EQ(readBytes(file()), formatParameterBytes(sampleSet()));
}

// The host file is in lower case while the program asks for BEACON.PAR. On a case-sensitive file
// system this works only if the drive lookup itself ignores case.
TEST_F(ParameterFileOnDrive, NameMatchesWhateverItsCase) {
    writeBytes(dir.path() / "beacon.par", formatParameterBytes(sampleSet()));
    ParameterSet read;
    EXPECT_TRUE(readParameterFile(drives, read).ok());
    EXPECT_EQ(read, sampleSet());
}

TEST_F(ParameterFileOnDrive, MissingFileIsToldApartAndNamed) {
    // Filled beforehand so that the last check can prove a failed read leaves the caller's set as
    // it was.
    ParameterSet read = sampleSet();
    const ParameterFileRead result = readParameterFile(drives, read);
    EXPECT_EQ(result.outcome, ParameterReadOutcome::Missing);
    EXPECT_NE(result.message.find("C:\\BEACON.PAR"), std::string::npos) << result.message;
    EXPECT_EQ(read, sampleSet());
}

TEST_F(ParameterFileOnDrive, ShortFileFailsWithTheItemCount) {
    std::string bytes = formatParameterBytes(sampleSet());
    // Cutting at the opening quote of "e" leaves 36 callsigns and locations, 5 frequencies and 9
    // settings, which makes the 50 of 51 expected in the message.
    bytes.resize(bytes.rfind("\"e\""));  // 32 lines: the last setting is gone
    writeBytes(file(), bytes);

    ParameterSet read = sampleSet();
    // The file holds "1" here, so this marker would be lost if the items read before the shortage
    // were copied out.
    read.settings[0] = "untouched";
    const ParameterFileRead result = readParameterFile(drives, read);
    EXPECT_EQ(result.outcome, ParameterReadOutcome::Failed);
    EXPECT_NE(result.message.find("C:\\BEACON.PAR"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("50 of 51"), std::string::npos) << result.message;
    EXPECT_EQ(read.settings[0], "untouched");
    EXPECT_FALSE(result.status().ok());
}

// Missing is kept for an absent file on a drive that exists. With no drive mapped at all, both
// reading and saving must fail and still name the file.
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
    // Large enough for the write to begin and smaller than the formatted set, so it fails after
    // some bytes are out. Only the soft limit is lowered, which lets the test raise it again.
    small.rlim_cur = 64;
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the save can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status saved = writeParameterFile(drives, sampleSet());
    // The limit covers the whole process, so it and the handler are put back before any check can
    // write output or leave the test.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("C:\\BEACON.PAR"), std::string::npos) << saved.message();
    EXPECT_EQ(readBytes(file()), old);
    // The directory belongs to this test alone, so any other name in it was left by the failed
    // save.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "BEACON.PAR") << "temporary file left behind";
    }
}

// What C:\BEACON.PAR must not be: each is refused at once with a clear line,
// none hangs the program or fills its memory.
TEST_F(ParameterFileOnDrive, ReadRefusesAFileThatIsNoParameterFile) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    };
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end, so both must be refused by file type. The last case is a regular file of 1 MiB of
    // blanks, refused by length.
    const Case cases[] = {
        {"Fifo", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"LinkToDevZero", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"Huge", [](const auto& f) { writeBytes(f, std::string(1 << 20, ' ')); }, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case made, because mkfifo and create_symlink fail on an
        // existing name. For a link this removes the link and not its target; on the first pass
        // there is nothing to remove, which is no error.
        std::filesystem::remove(file());
        c.make(file());
        ParameterSet read;
        const ParameterFileRead result = readParameterFile(drives, read);
        EXPECT_EQ(result.outcome, ParameterReadOutcome::Failed);
        EXPECT_NE(result.status().message().find(c.says), std::string::npos)
            << result.status().message();
        EXPECT_NE(result.status().message().find("C:\\BEACON.PAR"), std::string::npos);
    }
}

// On POSIX, renaming a new file over this one needs only a writable directory, so the save has to
// heed the file's own mode 0444 to refuse.
TEST_F(ParameterFileOnDrive, WriteProtectedFileIsAFailedSaveThatKeepsIt) {
    const std::string old = "old file, write-protected";
    writeBytes(file(), old);
    ::chmod(file().c_str(), 0444);
    const Status saved = writeParameterFile(drives, sampleSet());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("write-protected"), std::string::npos) << saved.message();
    EXPECT_EQ(readBytes(file()), old);
}

// Renaming a new file onto the link's name would put a plain file in its place and leave the
// target old. The target lies in a second directory, so the save must follow the link there.
TEST_F(ParameterFileOnDrive, SaveThroughALinkKeepsTheLink) {
    TempDir dotfiles;
    writeBytes(dotfiles.path() / "beacon.par", "old");
    std::filesystem::create_symlink(dotfiles.path() / "beacon.par", file());
    ASSERT_TRUE(writeParameterFile(drives, sampleSet()));
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(readBytes(dotfiles.path() / "beacon.par"), formatParameterBytes(sampleSet()));
}

}  // namespace
}  // namespace beacons
