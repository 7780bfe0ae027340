// The real beacons with COM1 wired to Hamlib, software no one here wrote:
// rigctld and libhamlib with Hamlib's model 2010 on rigsim's pty, and
// rigctld's dummy rig, a whole scan each under libfaketime. Every entry's S
// and N must be what rigsim answered, read back through the S-meter scale.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/rigsim_log.h"
#include "tests/support/temp_files.h"

namespace {

using beacons::testing::DriveFolders;
using beacons::testing::readBytes;
using beacons::testing::readRigsimLog;
using beacons::testing::RigsimLogLine;
using beacons::testing::splitLines;
using beacons::testing::writeBytes;

constexpr int speedUp = 20;
constexpr const char* fakedStart = "2026-12-22 11:59:57";
constexpr std::size_t slotCount = 90;
const char* const frequencies[] = {"14100000", "18110000", "21150000", "24930000", "28200000"};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

std::string parameterFile() {
    std::string text;
    for (int k = 1; k <= 18; ++k) {
        std::string call = ("DL" + std::to_string(k) + "AB    ").substr(0, 6);
        std::string town = "Town " + std::to_string(k);
        town.resize(14, ' ');
        text += "\"" + call + "\",\"" + town + "\"\r\n";
    }
    for (const char* f : frequencies) {
        text += "\"" + std::string(f) + "\"\r\n";
    }
    for (const char* s : {"1", "1", "200", "5", "0", "0", "0", "0", "0", "0"}) {
        text += "\"" + std::string(s) + "\"\r\n";
    }
    return text;
}

struct ScanRun {
    std::unique_ptr<DriveFolders> folders;
    int status = -1;
    std::string errors;
    std::vector<RigsimLogLine> log;
    std::vector<std::string> entries;  // A:\BEACON.TXT without the quotes
};

ScanRun runScan(const std::string& wiring, const std::string& rigsimOptions = "") {
    ScanRun run;
    run.folders = std::make_unique<DriveFolders>("beacons-hamlib-" + wiring);
    writeBytes(run.folders->c() / "BEACON.PAR", parameterFile());
    const std::string command = std::string(BEACONS_HAMLIB_RUNNER) + " " + wiring + " '" +
                                BEACONS_HAMLIB_BIN_DIR + "' '" + run.folders->root().string() +
                                "' '" + fakedStart + "' " + std::to_string(speedUp) + " " +
                                std::to_string(freePort()) + " " + rigsimOptions;
    if (std::system(command.c_str()) != 0) {
        return run;
    }
    const auto work = run.folders->root();
    run.status = std::atoi(readBytes(work / "status").c_str());
    run.errors = readBytes(work / "err.txt");
    if (std::filesystem::exists(work / "rigsim.log")) {
        run.log = readRigsimLog(work / "rigsim.log");
    }
    if (std::filesystem::exists(run.folders->a() / "BEACON.TXT")) {
        for (std::string line : splitLines(readBytes(run.folders->a() / "BEACON.TXT"), "\r\n")) {
            run.entries.push_back(line.substr(1, line.size() - 2));
        }
    }
    return run;
}

// What Hamlib's backend asks while opening and for each call the link makes;
// nothing that transmits, keys or that the rig does not know.
void expectOnlyHamlibsCommands(const ScanRun& run) {
    const std::set<std::string> names = {"ID", "PS", "FR", "AI", "IF", "FA",
                                         "FB", "MD", "FW", "SM", "AN"};
    ASSERT_FALSE(run.log.empty());
    for (const RigsimLogLine& line : run.log) {
        EXPECT_TRUE(names.count(line.command.substr(0, 2))) << line.command;
        EXPECT_EQ(line.notes.find("TRANSMIT"), std::string::npos) << line.command;
        EXPECT_EQ(line.notes.find("UNKNOWN"), std::string::npos) << line.command;
        EXPECT_NE(line.command, "PS0;");
    }
}

// Each slot's ten signal queries and its noise query are the slot's eleven
// S-meter commands in the log; the scale takes each raw reading to decibels
// and back, so the entry shows rigsim's own figures.
void expectReadingsFollowTheLog(const ScanRun& run) {
    std::vector<std::string> meter;
    for (const RigsimLogLine& line : run.log) {
        if (line.command == "SM;") {
            meter.push_back(line.reply);
        }
    }
    ASSERT_EQ(meter.size(), slotCount * 11);
    ASSERT_EQ(run.entries.size(), slotCount);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        int signal = 0;
        for (std::size_t q = 0; q < 10; ++q) {
            signal = std::max(signal, std::atoi(meter[slot * 11 + q].substr(4, 2).c_str()));
        }
        char readings[16];
        std::snprintf(readings, sizeof readings, "S/N: %02d/%s", signal,
                      meter[slot * 11 + 10].substr(4, 2).c_str());
        const std::string& entry = run.entries[slot];
        EXPECT_EQ(entry.substr(entry.size() - 10), readings) << "slot " << slot + 1;
        const std::string f = frequencies[slot / 18];
        EXPECT_NE(entry.find(f.substr(0, 2) + "." + f.substr(2, 3) + " MHz"), std::string::npos);
    }
}

std::string screenOf(const ScanRun& run) {
    return readBytes(run.folders->root() / "screen.txt");
}

TEST(HamlibScan, ThroughRigctldSharedWithASecondClient) {
    const ScanRun run = runScan("rigctld");
    ASSERT_EQ(run.status, 0) << run.errors;
    expectOnlyHamlibsCommands(run);
    expectReadingsFollowTheLog(run);
    // Standard output is a file here: the link's note goes to standard
    // error, once, and leaves the screen's lines alone.
    EXPECT_EQ(run.errors.rfind("Hamlib: NET rigctl via rigctld 127.0.0.1:", 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    EXPECT_EQ(screenOf(run).find("Hamlib: "), std::string::npos);
    // The other program read the frequency all along, and only ever a beacon's.
    const std::vector<std::string> second =
        splitLines(readBytes(run.folders->root() / "second-client.txt"), "\n");
    EXPECT_GE(second.size(), 5u);
    for (const std::string& answer : second) {
        EXPECT_NE(std::find(std::begin(frequencies), std::end(frequencies), answer),
                  std::end(frequencies))
            << answer;
    }
}

TEST(HamlibScan, ThroughLibhamlibOnTheDevice) {
    const ScanRun run = runScan("direct");
    ASSERT_EQ(run.status, 0) << run.errors;
    expectOnlyHamlibsCommands(run);
    expectReadingsFollowTheLog(run);
    EXPECT_EQ(run.errors.rfind("Hamlib: ", 0), 0u) << run.errors;
    EXPECT_EQ(screenOf(run).find("Hamlib: "), std::string::npos);
}

// A rig of other capabilities: Hamlib's dummy behind rigctld.
TEST(HamlibScan, ThroughRigctldsDummyRig) {
    const ScanRun run = runScan("dummy");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.entries.size(), slotCount);
    for (const std::string& entry : run.entries) {
        EXPECT_EQ(entry.find("S-Meter S/N: "), 45u) << entry;
    }
}

struct FaultCase {
    const char* name;
    const char* wiring;
    const char* rigsimOptions;
    int status;
    const char* message;  // in the error line or on the screen
};

// rigsim's faults through Hamlib, and the errors a user can act on.
const FaultCase faultCases[] = {
    {"RigctldNotRunning", "refused", "", 1, "): connection refused; is rigctld running?"},
    {"NoReplyWhileOpening", "direct", "--no-reply", 1, "the transceiver does not answer"},
    // The link identifies any rig that answers Hamlib's frequency read.
    {"WrongIdentityStillHamlibs", "direct", "--identity ID019;", 0, "synchronization successful"},
    {"VanishMidScan", "direct", "--exit-after 300", 1, "connection to the transceiver was lost"},
};

class HamlibFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HamlibFaults, EndWithAClearMessage) {
    const ScanRun run = runScan(GetParam().wiring, GetParam().rigsimOptions);
    EXPECT_EQ(run.status, GetParam().status) << run.errors;
    EXPECT_NE((run.errors + screenOf(run)).find(GetParam().message), std::string::npos)
        << run.errors;
    if (!run.log.empty()) {
        expectOnlyHamlibsCommands(run);
    }
}

INSTANTIATE_TEST_SUITE_P(Rigsim, HamlibFaults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
