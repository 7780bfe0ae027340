// --help and --version on every program: a short text on standard output,
// exit status 0, and nothing else done (no drive, port or terminal touched).
// Any other argument is ignored as before.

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
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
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
        if (GetParam().hasOwnOptions && std::string(args) != "--version")
            continue;
        const ProgramRun run = runWith(work_, GetParam(), args);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, std::string(GetParam().name) + " (beacons) " BEACONS_VERSION "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Options, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return std::string(info.param.file);
                         });

// The programs that take no options of their own go on ignoring arguments:
// beacons with a bad parameter file ends as it would without them.
TEST(OtherArguments, AreIgnored) {
    WorkDir work("options-ignored");
    const Program beacons = programs[0];
    const ProgramRun bare = runWith(work, beacons, "");
    const ProgramRun withArgs = runWith(work, beacons, "-x --frobnicate file");
    EXPECT_EQ(bare.status, 1) << bare.out;  // no C:\BEACON.PAR
    EXPECT_EQ(withArgs.status, bare.status);
    EXPECT_EQ(withArgs.out, bare.out);
}

}  // namespace
}  // namespace beacons::reliability
