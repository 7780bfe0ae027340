#include "platform/drives/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <functional>

#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::listTree;
using testing::readBytes;
using testing::TempDir;
using testing::writeFile;

class Files : public ::testing::Test {
  protected:
    TempDir tmp_;
};

TEST_F(Files, ReadTellsMissingFromUnreadable) {
    writeFile(tmp_ / "x.txt", "line\r\n");
    fs::create_directories(tmp_ / "dir");
    FileRead present = readWholeFile(tmp_ / "x.txt");
    EXPECT_TRUE(present.ok);
    EXPECT_EQ(present.bytes, "line\r\n");
    for (const char* missing : {"none.txt", "none/x.txt", "x.txt/y"}) {
        FileRead read = readWholeFile(tmp_ / missing);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.failure, ReadFailure::Missing) << missing;
    }
    FileRead directory = readWholeFile(tmp_ / "dir");
    EXPECT_FALSE(directory.ok);
    EXPECT_EQ(directory.failure, ReadFailure::Unreadable);
    EXPECT_FALSE(directory.message.empty());
}

TEST_F(Files, AtomicWriteReplacesTheWholeFileAndKeepsItsPermissions) {
    writeFile(tmp_ / "BEACON.PAR", "old contents, longer than the new", 0600);
    ASSERT_TRUE(writeFileAtomically(tmp_ / "BEACON.PAR", "new"));
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "new");
    EXPECT_EQ(fs::status(tmp_ / "BEACON.PAR").permissions(), fs::perms(0600));
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"BEACON.PAR"}));
}

TEST_F(Files, AtomicWriteWithPermissionsSetsThem) {
    ASSERT_TRUE(writeFileAtomically(tmp_ / "prog", "#!/bin/sh\n", fs::perms(0755)));
    EXPECT_EQ(fs::status(tmp_ / "prog").permissions(), fs::perms(0755));
}

struct FailingWrite {
    const char* name;
    std::function<fs::path(const TempDir&)> prepare;  // returns the target
};

class AtomicWriteFailure : public Files, public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(AtomicWriteFailure, LeavesTheOldFileAndNoTemporary) {
    fs::path target = GetParam().prepare(tmp_);
    std::set<std::string> before = listTree(tmp_.path());
    Status written = writeFileAtomically(target, "new contents");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find(target.filename().string()), std::string::npos)
        << written.message();
    EXPECT_EQ(listTree(tmp_.path()), before);
    if (fs::is_regular_file(tmp_ / "keep/BEACON.PAR")) {
        EXPECT_EQ(readBytes(tmp_ / "keep/BEACON.PAR"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteFailure,
                         ::testing::Values(FailingWrite{"TargetIsADirectory",
                                                        [](const TempDir& t) {
                                                            writeFile(t / "keep/BEACON.PAR/inside",
                                                                      "old");
                                                            return t / "keep/BEACON.PAR";
                                                        }},
                                           FailingWrite{"DirectoryMissing",
                                                        [](const TempDir& t) {
                                                            writeFile(t / "keep/BEACON.PAR", "old");
                                                            return t / "missing/BEACON.PAR";
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file size limit makes the write itself fail half way (as a full disk
// would); the limit is set in a child so it cannot touch the test runner.
TEST_F(Files, AtomicWriteThatFailsHalfWayKeepsTheOldFile) {
    writeFile(tmp_ / "BEACON.PAR", "old");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Status written = writeFileAtomically(tmp_ / "BEACON.PAR", std::string(100000, 'x'));
        ::_exit(written.ok() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write should have failed";
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "old");
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"BEACON.PAR"}));
}

TEST_F(Files, OutputFileWritesAndCloses) {
    auto file = OutputFile::create(tmp_ / "BEACON.TXT");
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_TRUE((*file)->write("\"one\"\r\n"));
    EXPECT_TRUE((*file)->write("\"two\"\r\n"));
    EXPECT_TRUE((*file)->close());
    EXPECT_EQ(readBytes(tmp_ / "BEACON.TXT"), "\"one\"\r\n\"two\"\r\n");
}

TEST_F(Files, OutputFileReportsAFullDisk) {
    auto file = OutputFile::create("/dev/full");
    ASSERT_TRUE(file.ok()) << file.message();
    Status written = (*file)->write("line\r\n");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find("No space left"), std::string::npos) << written.message();
}

TEST_F(Files, OutputFileInAMissingDirectoryFails) {
    auto file = OutputFile::create(tmp_ / "none/BEACON.TXT");
    EXPECT_FALSE(file.ok());
    EXPECT_NE(file.message().find("BEACON.TXT"), std::string::npos);
}

}  // namespace
}  // namespace beacons
