/*
 * Runs the file reads and writes against real files, links, FIFOs and devices in a temporary
 * directory. Most of the tests prepare a target, call writeFileAtomically() and then check three
 * things: the returned Status, the bytes at the target and the listing of the whole directory. The
 * listing is what exposes a temporary file left behind or an entry replaced by mistake. The
 * remaining tests cover the two readers, which tell a missing file from one that cannot be read,
 * and OutputFile, which is created, written in pieces and closed.
 */
#include "platform/drives/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/platform/temp_dir.h"

namespace beacons {
namespace {

namespace fs = std::filesystem;
using testing::listTree;
using testing::readBytes;
using testing::TempDir;
using testing::writeFile;

// GoogleTest builds a new fixture object for each test, so no test sees files made by another.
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
    // Three ways of not being there: no such entry, no such parent directory, and a parent that is
    // a regular file. The last gives a different system error (ENOTDIR, not ENOENT) but must still
    // count as Missing.
    for (const char* missing : {"none.txt", "none/x.txt", "x.txt/y"}) {
        FileRead read = readWholeFile(tmp_ / missing);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.failure, ReadFailure::Missing) << missing;
    }
    // The directory exists, so this is not Missing; the caller gets a message to show instead.
    FileRead directory = readWholeFile(tmp_ / "dir");
    EXPECT_FALSE(directory.ok);
    EXPECT_EQ(directory.failure, ReadFailure::Unreadable);
    EXPECT_FALSE(directory.message.empty());
}

TEST_F(Files, AtomicWriteReplacesTheWholeFileAndKeepsItsPermissions) {
    // The old text is the longer one, so a write over it without truncation would leave its tail
    // behind. Mode 0600 differs from the usual 0644 of a new file, so lost permissions show.
    writeFile(tmp_ / "BEACON.PAR", "old contents, longer than the new", 0600);
    ASSERT_TRUE(writeFileAtomically(tmp_ / "BEACON.PAR", "new"));
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "new");
    EXPECT_EQ(fs::status(tmp_ / "BEACON.PAR").permissions(), fs::perms(0600));
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"BEACON.PAR"}));
}

TEST_F(Files, AtomicWriteWithPermissionsSetsThem) {
    // There is no earlier file whose mode could be kept; the bits come from the argument alone and
    // are compared exactly.
    ASSERT_TRUE(writeFileAtomically(tmp_ / "prog", "#!/bin/sh\n", fs::perms(0755)));
    EXPECT_EQ(fs::status(tmp_ / "prog").permissions(), fs::perms(0755));
}

// prepare is a function because the parameters are built before any fixture exists; the test body
// calls it with its own directory.
struct FailingWrite {
    const char* name;
    std::function<fs::path(const TempDir&)> prepare;  // returns the target
};

class AtomicWriteFailure : public Files, public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(AtomicWriteFailure, LeavesTheOldFileAndNoTemporary) {
    fs::path target = GetParam().prepare(tmp_);
    // Taken after prepare and before the write, so any difference later is the work of the write.
    std::set<std::string> before = listTree(tmp_.path());
    Status written = writeFileAtomically(target, "new contents");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find(target.filename().string()), std::string::npos)
        << written.message();
    EXPECT_EQ(listTree(tmp_.path()), before);
    // In the TargetIsADirectory case this path is a directory and has no bytes to compare; there
    // the listing alone shows that it survived.
    if (fs::is_regular_file(tmp_ / "keep/BEACON.PAR")) {
        EXPECT_EQ(readBytes(tmp_ / "keep/BEACON.PAR"), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteFailure,
                         ::testing::Values(FailingWrite{"TargetIsADirectory",
                                                        [](const TempDir& t) {
                                                            // Writing a file below BEACON.PAR makes BEACON.PAR
                                                            // itself a directory, which a rename of a regular
                                                            // file cannot replace.
                                                            writeFile(t / "keep/BEACON.PAR/inside",
                                                                      "old");
                                                            return t / "keep/BEACON.PAR";
                                                        }},
                                           FailingWrite{"DirectoryMissing",
                                                        [](const TempDir& t) {
                                                            // The directory "missing" is not made. The file in
                                                            // keep has the same name as the target and must stay
                                                            // untouched.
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
        // At most 4096 of the 100000 bytes fit. With SIGXFSZ ignored, a write past the limit
        // returns EFBIG; by default the signal would kill the child before it could clean up.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The result travels back as the exit status. _exit() ends the child here, without the
        // fixture's cleanup and the remaining tests running a second time.
        Status written = writeFileAtomically(tmp_ / "BEACON.PAR", std::string(100000, 'x'));
        ::_exit(written.ok() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked first, because WEXITSTATUS means nothing for a child that a signal killed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write should have failed";
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "old");
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"BEACON.PAR"}));
}

// Links, devices, FIFOs and protected files as targets of a save.
TEST_F(Files, AtomicWriteThroughALinkReplacesTheTargetAndKeepsTheLink) {
    writeFile(tmp_ / "dotfiles/BEACON.PAR", "old", 0600);
    fs::create_directories(tmp_ / "C");
    // A relative link is resolved from the directory that holds it, here C, not from the working
    // directory.
    fs::create_symlink("../dotfiles/BEACON.PAR", tmp_ / "C/BEACON.PAR");
    fs::create_symlink(tmp_ / "C/BEACON.PAR", tmp_ / "C/AGAIN.PAR");  // a link to a link
    fs::create_symlink("../dotfiles/NEW.TXT", tmp_ / "C/NEW.TXT");    // to a file not there yet

    // Two hops: C/AGAIN.PAR leads to C/BEACON.PAR, and that to dotfiles/BEACON.PAR. Stopping after
    // one hop would replace the second link with a regular file.
    ASSERT_TRUE(writeFileAtomically(tmp_ / "C/AGAIN.PAR", "new"));
    ASSERT_TRUE(writeFileAtomically(tmp_ / "C/NEW.TXT", "made"));
    for (const char* link : {"C/BEACON.PAR", "C/AGAIN.PAR", "C/NEW.TXT"}) {
        EXPECT_TRUE(fs::is_symlink(tmp_ / link)) << link;
    }
    EXPECT_EQ(readBytes(tmp_ / "dotfiles/BEACON.PAR"), "new");
    EXPECT_EQ(fs::status(tmp_ / "dotfiles/BEACON.PAR").permissions(), fs::perms(0600));
    EXPECT_EQ(readBytes(tmp_ / "dotfiles/NEW.TXT"), "made");
    // Looks in the directory of the real targets, where a leftover temporary would also show.
    EXPECT_EQ(listTree(tmp_ / "dotfiles"), (std::set<std::string>{"BEACON.PAR", "NEW.TXT"}));
}

TEST_F(Files, AtomicWriteToADeviceWritesItDirectly) {
    // Through links, so a wrong rename would only hit the test's directory.
    fs::create_symlink("/dev/null", tmp_ / "discard");
    // /dev/full opens like any device but fails each write with ENOSPC, whose system text is "No
    // space left on device".
    fs::create_symlink("/dev/full", tmp_ / "full");
    EXPECT_TRUE(writeFileAtomically(tmp_ / "discard", "gone"));
    const Status full = writeFileAtomically(tmp_ / "full", "line");
    EXPECT_FALSE(full.ok());
    EXPECT_NE(full.message().find("No space left"), std::string::npos) << full.message();
    EXPECT_TRUE(fs::is_symlink(tmp_ / "discard"));
    EXPECT_TRUE(fs::is_symlink(tmp_ / "full"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Only the two links remain: a device target leaves no temporary beside its link.
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"discard", "full"}));
}

TEST_F(Files, AtomicWriteToAFifoNeedsAReaderAndNeverReplacesIt) {
    const fs::path fifo = tmp_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No process has the reading end open, so an ordinary blocking open for writing would hang
    // here; the save has to report this instead.
    const Status unread = writeFileAtomically(fifo, "nobody");
    EXPECT_FALSE(unread.ok());
    EXPECT_NE(unread.message().find("nothing reads"), std::string::npos) << unread.message();
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Without O_NONBLOCK this open would wait for a writer, and the writer is this same thread two
    // lines on.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(writeFileAtomically(fifo, "through"));
    char got[16] = {};
    // "through" is 7 bytes; the zero-filled buffer then ends the string after them.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"pipe"}));
}

TEST_F(Files, WriteProtectedFileIsAFailedSaveThatKeepsIt) {
    // A rename needs write permission on the directory only, so mode 0444 would not stop it. The
    // refusal has to come from looking at the file itself.
    writeFile(tmp_ / "BEACON.PAR", "old", 0444);
    fs::create_symlink("BEACON.PAR", tmp_ / "LINK.PAR");
    // Through the link the mode of the file behind it must count, and the link must survive as
    // well.
    for (const char* name : {"BEACON.PAR", "LINK.PAR"}) {
        const Status written = writeFileAtomically(tmp_ / name, "new");
        EXPECT_FALSE(written.ok()) << name;
        EXPECT_NE(written.message().find("write-protected"), std::string::npos)
            << written.message();
    }
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "old");
    EXPECT_EQ(fs::status(tmp_ / "BEACON.PAR").permissions(), fs::perms(0444));
    EXPECT_EQ(listTree(tmp_.path()), (std::set<std::string>{"BEACON.PAR", "LINK.PAR"}));
}

TEST_F(Files, StaleTemporaryNamesThatDoNotParseAreSkipped) {
    // Each name has the look of a temporary for this target but a number that is no use: one too
    // large for 64 bits, one zero, one negative. The save must neither stop at them nor delete
    // them.
    const std::set<std::string> odd = {".BEACON.PAR.tmp99999999999999999999-0",
                                       ".BEACON.PAR.tmp0-1", ".BEACON.PAR.tmp-5-1"};
    for (const std::string& name : odd) {
        writeFile(tmp_ / name, "left over");
    }
    ASSERT_TRUE(writeFileAtomically(tmp_ / "BEACON.PAR", "new"));
    EXPECT_EQ(readBytes(tmp_ / "BEACON.PAR"), "new");
    // Four names in all: the three odd ones, untouched, and the saved file.
    std::set<std::string> expected = odd;
    expected.insert("BEACON.PAR");
    EXPECT_EQ(listTree(tmp_.path()), expected);
}

TEST_F(Files, TextFileReadRefusesWhatIsNotARegularFileOfSensibleSize) {
    // A FIFO without a writer can block its reader, and /dev/zero has no end, so both must be
    // refused by their type before any attempt to read them to the end.
    const fs::path fifo = tmp_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp_ / "zero");
    fs::create_directories(tmp_ / "dir");
    // The two sides of the limit: one byte over is refused, exactly the limit is still read.
    writeFile(tmp_ / "long", std::string(textFileLimit_bytes + 1, 'x'));
    writeFile(tmp_ / "full", std::string(textFileLimit_bytes, 'x'));
    writeFile(tmp_ / "short", "a\r\n");
    fs::create_symlink("short", tmp_ / "link");

    struct Case {
        const char* name;
        bool ok;
        const char* inMessage;
    };
    for (const Case& c :
         {Case{"fifo", false, "not a regular file"}, Case{"zero", false, "not a regular file"},
          Case{"dir", false, "directory"}, Case{"long", false, "64 KB"}, Case{"full", true, ""},
          Case{"link", true, ""}}) {
        const FileRead read = readTextFile(tmp_ / c.name);
        EXPECT_EQ(read.ok, c.ok) << c.name;
        EXPECT_NE(read.message.find(c.inMessage), std::string::npos) << read.message;
        // failure has a meaning only when ok is false, so it is compared for the refused cases
        // alone.
        if (!c.ok) {
            EXPECT_EQ(read.failure, ReadFailure::Unreadable) << c.name;
        }
    }
    EXPECT_EQ(readTextFile(tmp_ / "link").bytes, "a\r\n");
    EXPECT_EQ(readTextFile(tmp_ / "full").bytes.size(), textFileLimit_bytes);
    EXPECT_EQ(readTextFile(tmp_ / "none").failure, ReadFailure::Missing);
}

TEST_F(Files, OutputFileWritesAndCloses) {
    // create() returns a Result around a pointer, hence the (*file)-> below. The bytes are read
    // back only after close() has reported success.
    auto file = OutputFile::create(tmp_ / "BEACON.TXT");
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_TRUE((*file)->write("\"one\"\r\n"));
    EXPECT_TRUE((*file)->write("\"two\"\r\n"));
    EXPECT_TRUE((*file)->close());
    EXPECT_EQ(readBytes(tmp_ / "BEACON.TXT"), "\"one\"\r\n\"two\"\r\n");
}

TEST_F(Files, OutputFileReportsAFullDisk) {
    // Opening succeeds; the full disk shows first at the write. write() itself must report it, so
    // text kept in a buffer until close() would fail this test.
    auto file = OutputFile::create("/dev/full");
    ASSERT_TRUE(file.ok()) << file.message();
    Status written = (*file)->write("line\r\n");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.message().find("No space left"), std::string::npos) << written.message();
}

TEST_F(Files, OutputFileInAMissingDirectoryFails) {
    // Here opening is what fails, and the message must name the file that could not be made.
    auto file = OutputFile::create(tmp_ / "none/BEACON.TXT");
    EXPECT_FALSE(file.ok());
    EXPECT_NE(file.message().find("BEACON.TXT"), std::string::npos);
}

}  // namespace
}  // namespace beacons
