// --help and --version on every program: a short text on standard output,
// exit status 0, and nothing else done (no drive, port or terminal touched).
// Words that are no options are ignored as before; an unknown option ends the
// program with status 2.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "beacons_version.h"
#include "tests/reliability/reliability_support.h"

namespace beacons::reliability {
namespace {

struct Program {
    const char* file;            // in the build's bin/
    const char* name;            // as it names itself
    bool hasOwnOptions = false;  // rigsim: anything else is an error
};

const Program programs[] = {
    {"beacons", "beacons"},
    {"rigset", "rigset"},
    {"install", "beacons-install"},
    {"rigsim", "rigsim", true},
};

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the program with its drives pointed at an empty folder and no
// terminal, so any real work it began would show there or fail.
ProgramRun runWith(const WorkDir& work, const Program& p, const std::string& args) {
    const std::string command = "BEACONS_A='" + work.a().string() + "' BEACONS_C='" +
                                work.c().string() + "' BEACONS_COM1=/nonexistent '" +
                                BEACONS_REL_BIN_DIR + "/" + p.file + "' " + args +
                                " </dev/null 2>&1";
    ProgramRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Options : public ::testing::TestWithParam<Program> {
  protected:
    WorkDir work_{std::string("options-") + GetParam().file};
};

TEST_P(Options, HelpNamesTheProgramAndEnds) {
    const ProgramRun run = runWith(work_, GetParam(), "--help");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(GetParam().name), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("BEACONS_"), std::string::npos) << "names its wiring variables";
    EXPECT_LT(run.out.size(), 4000u) << "a short text";
    EXPECT_TRUE(fs::is_empty(work_.c())) << "no work was done";
}

TEST_P(Options, VersionIsOneLine) {
    // Also after an argument that is ignored.
    for (const char* args : {"--version", "whatever --version"}) {
        if (GetParam().hasOwnOptions && std::string(args) != "--version") {
            continue;
        }
        const ProgramRun run = runWith(work_, GetParam(), args);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, std::string(GetParam().name) + " (beacons) " BEACONS_VERSION "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Options, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.file);
                         });

// An option a program does not know, or a bad value of one it knows, ends it
// with one line naming the problem and the usage, exit status 2, before any
// work (the drives stay empty). Words that are no options are passed over:
// beacons with a bad parameter file ends as it would without them.
TEST(WrongOptions, EndWithOneUsageLineAndStatusTwo) {
    const struct {
        const Program& program;
        const char* args;
        const char* inLine;
    } cases[] = {
        {programs[0], "-x", "unknown option '-x'"},
        {programs[0], "--frobnicate file", "unknown option '--frobnicate'"},
        {programs[0], "--scans", "option '--scans' needs a value"},
        {programs[0], "--scans 0", "--scans takes a number of scans from 1"},
        {programs[0], "--scans 3x", "not '3x'"},
        {programs[0], "--continuous --scans 2", "do not go together"},
        {programs[0], "--frobnicate --version", "unknown option '--frobnicate'"},
        {programs[1], "--continuous", "unknown option '--continuous'"},
        {programs[2], "-q", "unknown option '-q'"},
    };
    for (const auto& c : cases) {
        WorkDir work(std::string("options-wrong-") + c.program.file);
        const ProgramRun run = runWith(work, c.program, c.args);
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.out;
        EXPECT_EQ(run.out.find(std::string(c.program.name) + ": "), 0u) << run.out;
        EXPECT_NE(run.out.find(c.inLine), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Usage: " + std::string(c.program.name)), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
        EXPECT_TRUE(fs::is_empty(work.c())) << c.args;
    }
}

TEST(OtherArguments, AreIgnored) {
    WorkDir work("options-ignored");
    const Program beacons = programs[0];
    const ProgramRun bare = runWith(work, beacons, "");
    const ProgramRun withArgs = runWith(work, beacons, "file another");
    const ProgramRun counted = runWith(work, beacons, "--scans 3 file");
    EXPECT_EQ(bare.status, 1) << bare.out;  // no C:\BEACON.PAR
    EXPECT_EQ(withArgs.status, bare.status);
    EXPECT_EQ(withArgs.out, bare.out);
    EXPECT_EQ(counted.status, bare.status);
    EXPECT_EQ(counted.out, bare.out);
}

}  // namespace
}  // namespace beacons::reliability
