// rigset on a pseudo-terminal, worked as a user would: the screen read back
// through libvterm, keys sent as the terminal sends them, the saved file
// checked byte for byte, and the real scanner started in simulation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/editor/editor_fixture.h"
#include "tests/support/pty_session.h"
#include "tests/support/read_only_dir.h"

namespace beacons {
namespace {

using testing::editedSampleParameters;
using testing::parameterFileBytes;
using testing::PtyOptions;
using testing::PtySession;
using testing::readBytes;
using testing::sampleParameters;
using testing::TempDrives;
using testing::writeBytes;

// Drives the built rigset program through a pseudo-terminal and judges it by its screen, its exit
// status and the files it leaves. A test prepares the drive folders, starts a session, and then
// waits for a dialog's text before sending keys to it, so that keys do not arrive ahead of the
// dialog. Expected files come from parameterFileBytes, which is independent of the program's own
// writer. Tests that reach the scanner must stop it with Ctrl-C before the editor can end. This
// limit bounds a wait for text or for exit, in milliseconds.
constexpr int wait_ms = 10000;
constexpr const char* menuTitle = "new parameters or run ?";
// Given without the blanks that surround the title in the description, which is enough because the
// screen is searched for the text.
constexpr const char* beaconTitle = "callsign and location of beacons";
constexpr const char* frequencyTitle = "frequencies of the beacons";
constexpr const char* settingsTitle = "transceiver settings";
constexpr const char* questionTitle = "SAVE PARAMETERS AND RUN SCAN";

// Polls the screen because either of two texts counts as a start, while waitForText takes a single
// one. With wait_ms at 10000 there are at most 100 tries, each followed by a short wait for more
// output.
bool scannerStarted(PtySession& s) {
    // The scanner's first words in simulation, or its countdown.
    for (int tries = 0; tries < wait_ms / 100; ++tries) {
        const std::string screen = s.screen();
        if (screen.find("transceiver identified ! Program will continue....") !=
                std::string::npos ||
            screen.find("synchronization to 3rd minute.") != std::string::npos) {
            return true;
        }
        s.waitForQuiet(100, 100);
    }
    return false;
}

class EditorEndToEnd : public ::testing::Test {
  protected:
    void writeParameters(const ParameterSet& p) {
        writeBytes(temp_.c() / "BEACON.PAR", parameterFileBytes(p));
    }
    std::string saved() const { return readBytes(temp_.c() / "BEACON.PAR"); }
    // The blank in the folder name is part of the test: the copy command printed after a failed
    // save only works if it quotes this path.
    std::filesystem::path dataHome() const { return temp_.root() / "data home"; }

    // The environment points both drives and the data directory into the temporary folder, so the
    // user's own files stay out of it. A failed spawn is reported here and gives null, so callers
    // assert the pointer before using it. Parameter files and folder permissions must be prepared
    // before this call unless a test changes them later on purpose.
    std::unique_ptr<PtySession> start() {
        PtyOptions options;
        options.argv = {std::string(BEACONS_E2E_BIN_DIR) + "/rigset"};
        options.env = {{"BEACONS_A", temp_.a().string()},
                       {"BEACONS_C", temp_.c().string()},
                       {"XDG_DATA_HOME", dataHome().string()}};
        options.workDir = temp_.root().string();
        std::string error;
        auto session = PtySession::spawn(options, &error);
        EXPECT_NE(session, nullptr) << error;
        return session;
    }
    // ASSERT_TRUE leaves only this helper when the text does not come. The calling test goes on,
    // and its later checks may fail as well.
    static void expectShown(PtySession& s, const char* text) {
        ASSERT_TRUE(s.waitForText(text, wait_ms)) << "waiting for \"" << text << "\"\n"
                                                  << s.screen();
    }
    static void key(PtySession& s, VTermKey k, int times = 1) {
        for (int i = 0; i < times; ++i) {
            s.sendKey(k);
        }
    }
    // Ends the scanner with Ctrl-C; the editor ends after it.
    static void stopScanner(PtySession& s) {
        s.sendBytes("\x03");
        EXPECT_TRUE(s.waitForExit(wait_ms).has_value()) << s.screen();
    }

    // The session is a local of the test body, so it is destroyed before these folders are.
    TempDrives temp_;
};

// Enter moves on to the next control and Esc closes a dialog while keeping what was typed. The
// texts replace the old values and are padded to the field: DL0AB is saved with one blank to make
// 6 characters. In the radio groups Down alone changes the choice, but in the check group it only
// moves, and the space switches the box. Adding hardcopy turns output choice 5 into 7.
TEST_F(EditorEndToEnd, ModifyPathChangesEveryKindOfValueAndSavesTheFile) {
    writeParameters(sampleParameters());
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    expectShown(*s, "You can modify parameters");
    key(*s, VTERM_KEY_ENTER);

    expectShown(*s, beaconTitle);
    s->sendText("DL0\"AB");  // the quote is refused with a beep and never stored
    key(*s, VTERM_KEY_ENTER);
    s->sendText("Bonn, DE");
    key(*s, VTERM_KEY_ENTER);
    key(*s, VTERM_KEY_ESCAPE);

    expectShown(*s, frequencyTitle);
    s->sendText("14100500");
    key(*s, VTERM_KEY_ENTER);
    key(*s, VTERM_KEY_ESCAPE);

    expectShown(*s, settingsTitle);
    key(*s, VTERM_KEY_DOWN);  // serial port COM1 -> COM2
    key(*s, VTERM_KEY_ENTER);
    key(*s, VTERM_KEY_ENTER);  // antenna as it was
    key(*s, VTERM_KEY_DOWN);   // filter 200Hz -> 600Hz
    key(*s, VTERM_KEY_ENTER);
    key(*s, VTERM_KEY_DOWN);  // output: hardcopy checked as well
    s->sendChar(' ');
    key(*s, VTERM_KEY_ENTER);
    key(*s, VTERM_KEY_ENTER);  // clock as it was
    key(*s, VTERM_KEY_ENTER);  // " OK "

    expectShown(*s, questionTitle);
    expectShown(*s, "store parameters only or scan");
    key(*s, VTERM_KEY_ENTER);  // SAVE ONLY
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 0);

    EXPECT_EQ(saved(), parameterFileBytes(editedSampleParameters()));
}

// Esc does not discard anything, even at the final question: the file is written and the status is
// 0. The two values are made shorter than their fields on purpose, so G3X must come back with 3
// blanks and Kent with 10, while all other values stay as they were.
TEST_F(EditorEndToEnd, EscAtEachDialogSavesTheValuesPadded) {
    ParameterSet p = sampleParameters();
    p.callsign[2] = "G3X";
    p.location[5] = "Kent";
    writeParameters(p);
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    key(*s, VTERM_KEY_ENTER);
    for (const char* title : {beaconTitle, frequencyTitle, settingsTitle, questionTitle}) {
        expectShown(*s, title);
        key(*s, VTERM_KEY_ESCAPE);
    }
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 0);
    p.callsign[2] = "G3X   ";
    p.location[5] = "Kent          ";
    EXPECT_EQ(saved(), parameterFileBytes(p));
}

TEST_F(EditorEndToEnd, EscInTheMenuStartsTheScanner) {
    ParameterSet p = sampleParameters();
    // Value 3 picks the third choice of the serial port group, SIM, so no transceiver is needed.
    p.setting(Setting::SerialPort) = "3";  // simulation
    p.setting(Setting::ClockSync) = "0";   // no clock setting
    writeParameters(p);
    const std::string before = saved();
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    key(*s, VTERM_KEY_ESCAPE);
    EXPECT_TRUE(scannerStarted(*s)) << s->screen();
    stopScanner(*s);
    // This way past the dialogs must not rewrite the file, not even to pad it.
    EXPECT_EQ(saved(), before);
}

TEST_F(EditorEndToEnd, SaveAndScanStartsTheScannerOnTheSavedFile) {
    ParameterSet p = sampleParameters();
    p.setting(Setting::SerialPort) = "3";
    p.setting(Setting::ClockSync) = "0";
    writeParameters(p);
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    key(*s, VTERM_KEY_ENTER);
    expectShown(*s, beaconTitle);
    s->sendText("PA3ZZ");
    // Esc straight after typing, without Enter, must still take the text into the field.
    key(*s, VTERM_KEY_ESCAPE);
    for (const char* title : {frequencyTitle, settingsTitle}) {
        expectShown(*s, title);
        key(*s, VTERM_KEY_ESCAPE);
    }
    expectShown(*s, questionTitle);
    // The question opens on SAVE ONLY, so one Tab is needed to reach the second button.
    key(*s, VTERM_KEY_TAB);
    key(*s, VTERM_KEY_ENTER);  // SAVE AND SCAN
    EXPECT_TRUE(scannerStarted(*s)) << s->screen();
    p.callsign[0] = "PA3ZZ ";
    // Read while the scanner is still running, which shows that the save came before the scan and
    // not after it.
    EXPECT_EQ(saved(), parameterFileBytes(p));
    stopScanner(*s);
}

// C: starts empty, so the values on screen can only come from A:. CALL10 is the first sample
// callsign. The sample already has full field widths, so passing through the dialogs leaves the
// copied bytes unchanged.
TEST_F(EditorEndToEnd, MissingFileIsCopiedFromTheFloppy) {
    const ParameterSet p = sampleParameters();
    writeBytes(temp_.a() / "BEACON.PAR", parameterFileBytes(p));
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    key(*s, VTERM_KEY_ENTER);
    expectShown(*s, beaconTitle);
    expectShown(*s, "CALL10");  // the copied values
    key(*s, VTERM_KEY_ESCAPE);
    for (const char* title : {frequencyTitle, settingsTitle, questionTitle}) {
        expectShown(*s, title);
        key(*s, VTERM_KEY_ESCAPE);
    }
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(saved(), parameterFileBytes(p));
}

// The floppy is in, but C: is on a read-only disk: the line says so rather
// than asking for the floppy.
TEST_F(EditorEndToEnd, GivesUpOnAReadOnlyDriveCNamingIt) {
    writeBytes(temp_.a() / "BEACON.PAR", parameterFileBytes(sampleParameters()));
    // Must be in place before the editor starts, and stays until the end of the test. Where the
    // folder cannot be made read-only the test is skipped, as the copy would then succeed.
    const testing::ReadOnlyDirectory readOnly(temp_.c());
    if (!readOnly.failure().empty()) {
        GTEST_SKIP() << "C: cannot be made read-only here: " << readOnly.failure();
    }
    auto s = start();
    ASSERT_TRUE(s);
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 1);
    // The process has ended, but its last bytes may still be on their way through the terminal, so
    // they are collected before the output is searched.
    s->waitForQuiet(100, 1000);
    const std::string output = s->output();
    const std::size_t line = output.rfind("rigset: ");
    ASSERT_NE(line, std::string::npos) << s->screen();
    // The last "rigset: " is used, up to the line feed. Without a line feed the length is larger
    // than what remains, and substr simply takes the rest.
    const std::string errorLine = output.substr(line, output.find('\n', line) - line);
    EXPECT_NE(errorLine.find("drive C: cannot be written"), std::string::npos) << errorLine;
    EXPECT_NE(errorLine.find(readOnly.writeError()), std::string::npos) << errorLine;
    EXPECT_EQ(errorLine.find("drive A:"), std::string::npos) << errorLine;
    EXPECT_FALSE(std::filesystem::exists(temp_.c() / "BEACON.PAR"));
}

// Both folders are empty, so the editor must end by itself with status 1, without any key being
// sent.
TEST_F(EditorEndToEnd, GivesUpWhenTheFloppyHasNoFileEither) {
    auto s = start();
    ASSERT_TRUE(s);
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 1);
    s->waitForQuiet(100, 1000);
    // The one line after the terminal is restored names both files.
    const std::string output = s->output();
    const std::size_t line = output.rfind("rigset: ");
    ASSERT_NE(line, std::string::npos) << s->screen();
    const std::string errorLine = output.substr(line, output.find('\n', line) - line);
    EXPECT_NE(errorLine.find("C:\\BEACON.PAR"), std::string::npos) << errorLine;
    EXPECT_NE(errorLine.find("A:\\BEACON.PAR"), std::string::npos) << errorLine;
    EXPECT_FALSE(std::filesystem::exists(temp_.c() / "BEACON.PAR"));
}

// C:\BEACON.PAR cannot be replaced when the save comes (here a directory
// has taken its name, which stops root as well): the editor still ends with
// one error line and status 1, and the edits wait in the data directory,
// with the command that copies them back.
TEST_F(EditorEndToEnd, FailedSaveKeepsTheEditsInARescueFile) {
    ParameterSet p = sampleParameters();
    writeParameters(p);
    auto s = start();
    ASSERT_TRUE(s);
    expectShown(*s, menuTitle);
    const std::filesystem::path target = temp_.c() / "BEACON.PAR";
    // Done only after the menu is shown, when the values have already been read. A directory with
    // something in it cannot be replaced by a file.
    std::filesystem::remove(target);
    std::filesystem::create_directories(target / "in the way");
    key(*s, VTERM_KEY_ENTER);
    expectShown(*s, beaconTitle);
    s->sendText("PA3ZZ");
    key(*s, VTERM_KEY_ESCAPE);
    for (const char* title : {frequencyTitle, settingsTitle}) {
        expectShown(*s, title);
        key(*s, VTERM_KEY_ESCAPE);
    }
    // No key is sent for the save question: the editor is expected to end once the settings dialog
    // closes.
    const std::optional<int> status = s->waitForExit(wait_ms);
    ASSERT_TRUE(status.has_value()) << s->screen();
    EXPECT_EQ(*status, 1);
    s->waitForQuiet(100, 1000);

    const std::string output = s->output();
    const std::size_t line = output.rfind("rigset: ");
    ASSERT_NE(line, std::string::npos) << s->screen();
    // Cut at a carriage return too, because the tail of this line is handed to the shell, where a
    // stray one would become part of the command.
    const std::string errorLine = output.substr(line, output.find_first_of("\r\n", line) - line);
    const std::filesystem::path rescue = dataHome() / "beacons" / "BEACON-rescued-1.PAR";
    EXPECT_NE(errorLine.find("Cannot write C:\\BEACON.PAR"), std::string::npos) << errorLine;
    EXPECT_NE(errorLine.find(rescue.string()), std::string::npos) << errorLine;
    p.callsign[0] = "PA3ZZ ";
    EXPECT_EQ(readBytes(rescue), parameterFileBytes(p));

    // The command in the line copies the edits back once the way is clear.
    const std::size_t cp = errorLine.find("cp '");
    ASSERT_NE(cp, std::string::npos) << errorLine;
    // The directory has to go first, since cp would otherwise put the file inside it instead of
    // creating BEACON.PAR.
    std::filesystem::remove_all(target);
    const std::string command = errorLine.substr(cp);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(saved(), parameterFileBytes(p));
}

}  // namespace
}  // namespace beacons
