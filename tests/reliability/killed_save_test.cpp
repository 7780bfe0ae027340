// A save of C:\BEACON.PAR killed with SIGKILL at random moments: the file is
// always the old one or the new one, byte for byte, and a later save still
// works whatever temporary files the killed ones left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/reliability/reliability_support.h"

namespace beacons::reliability {
namespace {

constexpr int killedRuns = 150;

pid_t startSaver(const WorkDir& work, bool once) {
    const std::string cDir = work.c().string();
    const std::string newFile = (work.root() / "new.par").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(BEACONS_REL_SAVE_LOOP, BEACONS_REL_SAVE_LOOP, cDir.c_str(), newFile.c_str(),
                once ? "--once" : nullptr, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

std::size_t temporaryFiles(const WorkDir& work) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(work.c())) {
        n += entry.path().filename() != "BEACON.PAR";
    }
    return n;
}

TEST(KilledSave, FileIsAlwaysTheOldOrTheNewWhole) {
    WorkDir work("killed-save");
    const std::string oldBytes = parameterBytes(plainBeacons());
    ParFile changed = plainBeacons();
    for (std::size_t k = 0; k < changed.callsign.size(); ++k) {
        changed.callsign[k] = "OK" + std::to_string(k) + "NEW";
        changed.location[k] = "Somewhere far away " + std::to_string(k);
    }
    const std::string newBytes = parameterBytes(changed);
    ASSERT_NE(oldBytes.size(), newBytes.size());
    writeBytes(work.root() / "new.par", newBytes);
    const fs::path file = work.c() / "BEACON.PAR";

    // How long one whole save takes here, start-up included: the kills land
    // within twice that.
    writeBytes(file, oldBytes);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(waitFor(startSaver(work, true)), 0);
    const auto oneSave = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(readBytes(file), newBytes) << "the saver does not write the new set as given";

    std::mt19937 dice(12345);
    std::uniform_int_distribution<long> delay_us(
        0, 2 * std::chrono::duration_cast<std::chrono::microseconds>(oneSave).count());
    int sawOld = 0, sawNew = 0;
    for (int run = 0; run < killedRuns; ++run) {
        writeBytes(file, oldBytes);
        const pid_t saver = startSaver(work, false);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(dice)));
        ::kill(saver, SIGKILL);
        const int status = waitFor(saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, run " << run;
        const std::string now = readBytes(file);
        ASSERT_TRUE(now == oldBytes || now == newBytes)
            << "run " << run << ": " << now.size() << " bytes, neither old nor new";
        (now == oldBytes ? sawOld : sawNew)++;
    }
    const std::size_t leftOver = temporaryFiles(work);
    std::cout << "killed saves: " << sawOld << " left the old file, " << sawNew << " the new one; "
              << leftOver << " temporary files left behind\n";
    // A kill can leave at most its own temporary file.
    EXPECT_LE(leftOver, static_cast<std::size_t>(killedRuns));

    // The next save is not put off by what the killed ones left, and clears it.
    writeBytes(file, oldBytes);
    ASSERT_EQ(waitFor(startSaver(work, true)), 0);
    EXPECT_EQ(readBytes(file), newBytes);
    EXPECT_EQ(temporaryFiles(work), 0u) << "the killed saves' temporary files stay behind";
}

}  // namespace
}  // namespace beacons::reliability
