/*
 * Checks how DOS paths become host paths and where the drives come from. One fixture builds a
 * small tree for A: and C: and feeds tables of paths to hostPath and programPath; a case holds
 * either the expected path below the test directory or nullptr for a refusal. The other fixture
 * builds drives from a map of environment variables and a distribution folder, then inspects the
 * directories that this creates or leaves alone.
 */
#include "platform/drives/drives.h"

#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

// A: and C: with a few files; E: names a directory that is not there.
class DriveTree : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(tmp_ / "C/BEACON.PAR", "c");
        writeFile(tmp_ / "C/Sub/Data.txt", "d");
        writeFile(tmp_ / "C/rigset", "#!/bin/sh\n", 0755);
        writeFile(tmp_ / "C/tool", "not a program", 0644);
        writeFile(tmp_ / "A/beacon.par", "a");
    }
    // Called after SetUp, once for each use. The lower-case c checks that the case of a drive
    // letter does not matter.
    Drives drives() const {
        return Drives({{'A', tmp_ / "A"}, {'c', tmp_ / "C"}, {'E', tmp_ / "E"}}, 'C');
    }
    TempDir tmp_;
};

struct MappingCase {
    const char* dosPath;
    const char* hostPath;  // below the test directory; nullptr: a failure
};

class DriveMapping : public DriveTree, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(DriveMapping, MapsDosPathsToHostPaths) {
    auto host = drives().hostPath(GetParam().dosPath);
    if (GetParam().hostPath == nullptr) {
        // value() is evaluated only when the expectation fails, that is when a path was returned
        // after all.
        EXPECT_FALSE(host.ok()) << host.value();
        EXPECT_FALSE(host.message().empty());
        return;
    }
    ASSERT_TRUE(host.ok()) << host.message();
    EXPECT_EQ(host.value(), tmp_.path() / GetParam().hostPath);
}

// Names that exist are found in any case and come back in their stored spelling; a missing name
// keeps the typed one, so C:\sub\New.Txt gives C/Sub/New.Txt. A .. at the drive's root stays
// there: in C:\Sub\..\..\etc\passwd the first one leaves Sub, the second has no effect, and the
// result is C/etc/passwd. A missing file is no failure, but an unknown drive, D:, or one whose
// directory is missing, E:, is.
INSTANTIATE_TEST_SUITE_P(
    Paths, DriveMapping,
    ::testing::Values(
        MappingCase{"C:\\BEACON.PAR", "C/BEACON.PAR"},
        MappingCase{"c:\\beacon.par", "C/BEACON.PAR"},
        MappingCase{"a:\\BEACON.PAR", "A/beacon.par"},
        MappingCase{"C:\\sub\\DATA.TXT", "C/Sub/Data.txt"},
        MappingCase{"C:/Sub/data.txt", "C/Sub/Data.txt"},
        MappingCase{"C:\\.\\sub\\.\\data.txt", "C/Sub/Data.txt"},
        MappingCase{"C:\\NEW.TXT", "C/NEW.TXT"}, MappingCase{"C:\\sub\\New.Txt", "C/Sub/New.Txt"},
        MappingCase{"C:\\NoDir\\Sub\\x.TXT", "C/NoDir/Sub/x.TXT"},
        MappingCase{"C:\\..\\..\\BEACON.PAR", "C/BEACON.PAR"},
        MappingCase{"C:\\Sub\\..\\..\\etc\\passwd", "C/etc/passwd"},
        MappingCase{"a:..\\C\\BEACON.PAR", "A/C/BEACON.PAR"}, MappingCase{"C:\\", "C"},
        MappingCase{"C:", "C"}, MappingCase{"BEACON.PAR", "C/BEACON.PAR"},
        MappingCase{"C:\\$(touch x);y", "C/$(touch x);y"}, MappingCase{"D:\\BEACON.PAR", nullptr},
        MappingCase{"E:\\BEACON.PAR", nullptr}));

TEST_F(DriveTree, NotReadyDrivesAreNamed) {
    // The message must name the drive in upper case even where the path has e:.
    for (const char* path : {"D:\\X", "e:\\X"}) {
        auto host = drives().hostPath(path);
        ASSERT_FALSE(host.ok());
        EXPECT_NE(
            host.message().find(std::string(1, static_cast<char>(std::toupper(path[0]))) + ":"),
            std::string::npos)
            << host.message();
    }
}

TEST_F(DriveTree, PathWithoutLetterNeedsACurrentDrive) {
    // With the second argument left out there is no current drive to complete the path, although
    // C: itself exists.
    Drives noCurrent({{'C', tmp_ / "C"}});
    EXPECT_FALSE(noCurrent.hostPath("BEACON.PAR").ok());
}

class ProgramMapping : public DriveTree, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(ProgramMapping, FindsExecutablesByTheirDosName) {
    auto program = drives().programPath(GetParam().dosPath);
    if (GetParam().hostPath == nullptr) {
        EXPECT_FALSE(program.ok()) << program.value();
        return;
    }
    ASSERT_TRUE(program.ok()) << program.message();
    EXPECT_EQ(program.value(), tmp_.path() / GetParam().hostPath);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramMapping,
    ::testing::Values(MappingCase{"C:\\RIGSET.EXE", "C/rigset"},
                      MappingCase{"c:\\Rigset.exe", "C/rigset"},
                      MappingCase{"C:\\rigset", "C/rigset"}, MappingCase{"C:\\TOOL.EXE", nullptr},
                      MappingCase{"C:\\BEACON.PAR", nullptr}, MappingCase{"C:\\SUB.EXE", nullptr},
                      MappingCase{"C:\\DCF.EXE", nullptr}, MappingCase{"E:\\DCF.EXE", nullptr}));

class DrivesFromEnvironment : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(tmp_ / "dist/BEACON.PAR", "default");
        writeFile(tmp_ / "dist/rigset", "#!/bin/sh\n", 0755);
    }
    Drives fromEnv(std::map<std::string, std::string> vars) const {
        return Drives::fromEnvironment(Environment::fromMap(std::move(vars)), tmp_ / "dist");
    }
    TempDir tmp_;
};

TEST_F(DrivesFromEnvironment, VariablesNameTheDrives) {
    fs::create_directories(tmp_ / "cdrive");
    fs::create_directories(tmp_ / "qdrive");
    Drives drives = fromEnv({{"BEACONS_C", (tmp_ / "cdrive").string()},
                             {"BEACONS_Q", (tmp_ / "qdrive").string()},
                             {"BEACONS_A", ""},
                             {"XDG_DATA_HOME", (tmp_ / "data").string()}});
    EXPECT_EQ(drives.root('C'), tmp_ / "cdrive");
    EXPECT_EQ(drives.root('q'), tmp_ / "qdrive");
    EXPECT_FALSE(drives.root('A').has_value());
    EXPECT_FALSE(drives.root('D').has_value());
    EXPECT_EQ(drives.currentDrive(), 'C');
    EXPECT_FALSE(fs::exists(tmp_ / "data/beacons")) << "no default drive was needed";
}

TEST_F(DrivesFromEnvironment, NewDefaultFloppyIsFilledFromTheDistribution) {
    Drives drives = fromEnv({{"XDG_DATA_HOME", (tmp_ / "data").string()}});
    EXPECT_EQ(drives.root('A'), tmp_ / "data/beacons/A");
    EXPECT_EQ(drives.root('C'), tmp_ / "data/beacons/C");
    EXPECT_EQ(testing::listTree(tmp_ / "data/beacons/A"),
              (std::set<std::string>{"BEACON.PAR", "rigset"}));
    EXPECT_TRUE(fs::is_directory(tmp_ / "data/beacons/C"));
    EXPECT_TRUE(fs::is_empty(tmp_ / "data/beacons/C"));
    // Succeeds only if filling kept the execute permission of rigset.
    auto program = drives.programPath("A:\\RIGSET.EXE");
    EXPECT_TRUE(program.ok()) << program.message();
}

// Installed under ~/.local, the distribution folder is ~/.local/share/beacons,
// the very folder that holds the default drives; its programs are links.
TEST_F(DrivesFromEnvironment, FloppyFilledFromTheFolderThatHoldsTheDrives) {
    const fs::path home = tmp_ / "home";
    const fs::path dist = home / ".local/share/beacons";
    writeFile(home / ".local/bin/rigset", "#!/bin/sh\n", 0755);
    writeFile(dist / "BEACON.PAR", "default");
    // From dist, ../../bin/rigset leads to .local/bin/rigset; from dist/A the same text would lead
    // to .local/share/bin/rigset, which does not exist, so a link copied as it stands would be
    // broken.
    fs::create_symlink("../../bin/rigset", dist / "rigset");
    Drives drives = Drives::fromEnvironment(Environment::fromMap({{"HOME", home.string()}}), dist);
    // A lies inside the folder it is filled from, so the drive directories must not turn up among
    // the copied entries.
    EXPECT_EQ(testing::listTree(dist / "A"), (std::set<std::string>{"BEACON.PAR", "rigset"}));
    EXPECT_FALSE(fs::is_symlink(dist / "A/rigset")) << "the floppy holds a copy, not a link";
    EXPECT_TRUE(drives.programPath("A:\\RIGSET.EXE").ok());
}

TEST_F(DrivesFromEnvironment, ExistingDefaultFloppyIsLeftAsItIs) {
    writeFile(tmp_ / "data/beacons/A/OWN.TXT", "mine");
    fromEnv({{"XDG_DATA_HOME", (tmp_ / "data").string()}});
    EXPECT_EQ(testing::listTree(tmp_ / "data/beacons/A"), (std::set<std::string>{"OWN.TXT"}));
}

TEST_F(DrivesFromEnvironment, DefaultsFallBackToHome) {
    Drives drives = fromEnv({{"HOME", (tmp_ / "home").string()}});
    EXPECT_EQ(drives.root('C'), tmp_ / "home/.local/share/beacons/C");
    // BEACON.PAR is not on C:, and hostPath still succeeds; it does need the directory of C:, so
    // this shows that it was created.
    EXPECT_TRUE(drives.hostPath("C:\\BEACON.PAR").ok());
}

}  // namespace
}  // namespace beacons
