// rigset's flow on the test toolkit with scripted keys: the opening menu's
// ways out, the modify path and the file it saves, the recovery of a
// missing parameter file and giving up on it.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>

#include "editor/editor_flow.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/read_only_dir.h"
#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

using testing::editedSampleParameters;
using testing::readBytes;
using testing::RecordingCommands;
using testing::sampleParameters;
using testing::TempDrives;
using testing::writeBytes;

constexpr const char* copyLine = "COPY A:\\BEACON.PAR C:\\";
constexpr const char* scanLine = "BEACONS.EXE";

class EditorFlow : public ::testing::Test {
  protected:
    void SetUp() override { saveParameters(sampleParameters()); }
    void saveParameters(const ParameterSet& p) {
        writeBytes(temp_.c() / "BEACON.PAR", formatParameterBytes(p));
    }
    std::string savedBytes() const { return readBytes(temp_.c() / "BEACON.PAR"); }
    ProgramOutcome run() { return runEditor(toolkit_, commands_, drives_, temp_.root() / "data"); }
    // Leaves the three editing dialogs with Esc at once.
    void escapeEditingDialogs() { toolkit_.pushKeys({keys::esc, keys::esc, keys::esc}); }

    TempDrives temp_;
    Drives drives_ = temp_.drives();
    TestToolkit toolkit_;
    RecordingCommands commands_;
};

TEST_F(EditorFlow, MenuStartsTheScannerOnEscAndOnStartOfScan) {
    const std::vector<std::vector<KeyCode>> scripts = {
        {keys::esc},
        {keys::tab, keys::enter},
        // Tab moves between the buttons without ending the menu.
        {keys::tab, keys::tab, keys::tab, keys::enter},
    };
    for (const auto& script : scripts) {
        TestToolkit toolkit;
        RecordingCommands commands;
        for (KeyCode k : script) {
            toolkit.pushKey(k);
        }
        const std::string before = savedBytes();
        const ProgramOutcome result = runEditor(toolkit, commands, drives_, temp_.root() / "data");
        EXPECT_EQ(result.exitStatus, 0) << result.errorLine;
        EXPECT_EQ(commands.lines, std::vector<std::string>{scanLine});
        EXPECT_EQ(savedBytes(), before);
        EXPECT_EQ(toolkit.pendingInput(), 0u);
    }
}

TEST_F(EditorFlow, ModifyPathLeftWithEscEverywhereSavesThePaddedFile) {
    ParameterSet p = sampleParameters();
    p.callsign[4] = "AB1";
    p.location[7] = "short";
    p.callsign[9] = "LONGER1";
    saveParameters(p);
    toolkit_.pushKey(keys::enter);  // check/modify parameters
    escapeEditingDialogs();
    toolkit_.pushKey(keys::esc);  // save-or-scan: Esc is "SAVE ONLY"
    const ProgramOutcome result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.errorLine;
    EXPECT_TRUE(commands_.lines.empty());
    ParameterSet expected = p;
    expected.callsign[4] = "AB1   ";
    expected.location[7] = "short         ";
    EXPECT_EQ(savedBytes(), formatParameterBytes(expected));
}

TEST_F(EditorFlow, ModifyPathStoresEveryEditAndStartsTheScanner) {
    toolkit_.pushKey(keys::enter);
    // Beacon list: callsign 1, location 1 (with a comma), then leave.
    toolkit_.pushText("DL0AB");
    toolkit_.pushKey(keys::enter);
    toolkit_.pushText("Bonn, DE");
    toolkit_.pushKeys({keys::enter, keys::esc});
    // Frequencies: band 1, then leave.
    toolkit_.pushText("14100500");
    toolkit_.pushKeys({keys::enter, keys::esc});
    // Settings: COM1 -> COM2, antenna kept, 200Hz -> 600Hz, hardcopy checked
    // as well, clock kept, then OK.
    toolkit_.pushKeys({keys::down, keys::enter});
    toolkit_.pushKey(keys::enter);
    toolkit_.pushKeys({keys::down, keys::enter});
    toolkit_.pushKeys({keys::down, keys::space, keys::enter});
    toolkit_.pushKey(keys::enter);
    toolkit_.pushKey(keys::enter);
    // SAVE AND SCAN.
    toolkit_.pushKeys({keys::tab, keys::enter});

    const ProgramOutcome result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.errorLine;
    EXPECT_EQ(commands_.lines, std::vector<std::string>{scanLine});
    EXPECT_EQ(savedBytes(), formatParameterBytes(editedSampleParameters()));
}

TEST_F(EditorFlow, EnterInTheLastFieldDoesNotEndTheBeaconList) {
    toolkit_.pushKey(keys::enter);
    for (int field = 0; field < 36; ++field) {
        toolkit_.pushKey(keys::enter);
    }
    // Now on " OK ", where the toolkit waits: Enter leaves.
    toolkit_.pushKey(keys::enter);
    escapeEditingDialogs();  // frequencies, settings, and Esc for save-or-scan
    const ProgramOutcome result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.errorLine;
    EXPECT_TRUE(commands_.lines.empty());
    EXPECT_EQ(savedBytes(), formatParameterBytes(sampleParameters()));
}

// Group values outside their items mark nothing and survive a pass through
// the settings dialog with Enter on every group; only 0 becomes 1 (COM1).
TEST_F(EditorFlow, SettingsOutsideTheirItemsAreWrittenBackUnchanged) {
    struct Case {
        const char* port;
        const char* antenna;
        const char* clock;
        const char* portSaved;
    };
    for (const Case c :
         {Case{"4", "3", "7", "4"}, Case{"-1", "0x", "4", "-1"}, Case{"x", "-2", "0", "1"}}) {
        ParameterSet p = sampleParameters();
        p.setting(Setting::SerialPort) = c.port;
        p.setting(Setting::Antenna) = c.antenna;
        p.setting(Setting::ClockSync) = c.clock;
        saveParameters(p);
        TestToolkit toolkit;
        RecordingCommands commands;
        toolkit.pushKeys({keys::enter, keys::esc, keys::esc});  // to the settings
        for (int group = 0; group < 5; ++group) {
            toolkit.pushKey(keys::enter);
        }
        toolkit.pushKeys({keys::enter, keys::esc});  // OK, then SAVE ONLY
        const ProgramOutcome result = runEditor(toolkit, commands, drives_, temp_.root() / "data");
        ASSERT_EQ(result.exitStatus, 0) << result.errorLine;
        ParameterSet expected = p;
        expected.setting(Setting::SerialPort) = c.portSaved;
        // An antenna of "0x" reads as 0: entered, it becomes No.1.
        if (std::string(c.antenna) == "0x") {
            expected.setting(Setting::Antenna) = "1";
        }
        // Clock 0 is shown as DCF77-Time; the pass made it 1.
        if (std::string(c.clock) == "0") {
            expected.setting(Setting::ClockSync) = "1";
        }
        EXPECT_EQ(savedBytes(), formatParameterBytes(expected)) << c.port << " " << c.clock;
    }
}

// Frequency fields take digits alone: a typed letter, point or blank is
// refused with a beep; a value from the file stays as it was.
TEST_F(EditorFlow, FrequencyFieldsRefuseTypedNonDigits) {
    ParameterSet p = sampleParameters();
    p.frequency[1] = "18.11MHz";
    saveParameters(p);
    toolkit_.pushKeys({keys::enter, keys::esc});  // menu, beacon list
    toolkit_.pushText("14.1 MHz00");
    toolkit_.pushKeys({keys::enter, keys::esc});
    toolkit_.pushKeys({keys::esc, keys::esc});  // settings, SAVE ONLY
    const ProgramOutcome result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.errorLine;
    ParameterSet expected = p;
    expected.frequency[0] = "14100";
    EXPECT_EQ(savedBytes(), formatParameterBytes(expected));
    EXPECT_EQ(toolkit_.beepCount(), 5);  // the point, the blank, M, H and z
}

TEST_F(EditorFlow, MissingFileIsCopiedFromAAndTheEditorStartsOver) {
    std::filesystem::remove(temp_.c() / "BEACON.PAR");
    writeBytes(temp_.a() / "BEACON.PAR", formatParameterBytes(sampleParameters()));
    commands_.effect = [this](std::string_view line) {
        if (line == copyLine) {
            std::filesystem::copy_file(temp_.a() / "BEACON.PAR", temp_.c() / "BEACON.PAR");
        }
    };
    toolkit_.pushKey(keys::esc);
    const ProgramOutcome result = run();
    EXPECT_EQ(result.exitStatus, 0) << result.errorLine;
    EXPECT_EQ(commands_.lines, (std::vector<std::string>{copyLine, scanLine}));
}

TEST_F(EditorFlow, GivesUpAfterThreeCopiesThatBringNoFile) {
    std::filesystem::remove(temp_.c() / "BEACON.PAR");
    const ProgramOutcome result = run();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(commands_.lines, std::vector<std::string>(parameterCopyAttempts, copyLine));
    EXPECT_NE(result.errorLine.find("C:\\BEACON.PAR"), std::string::npos);
    EXPECT_NE(result.errorLine.find("A:\\BEACON.PAR"), std::string::npos);
}

// When the copies bring no file, the line names what stood in the way, and
// sends the user to the floppy only when the floppy is what is missing.
struct GiveUpCase {
    const char* name;
    std::function<void(const TempDrives&)> arrange;
    std::string cause;  // in the error line
    bool sentToFloppy;  // the line asks for the distribution's BEACON.PAR on A:
};

void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << c.name;
}

class GivingUp : public EditorFlow, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GivingUp, NamesTheCause) {
    std::filesystem::remove(temp_.c() / "BEACON.PAR");
    writeBytes(temp_.a() / "BEACON.PAR", formatParameterBytes(sampleParameters()));
    GetParam().arrange(temp_);
    const ProgramOutcome result = run();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(commands_.lines, std::vector<std::string>(parameterCopyAttempts, copyLine));
    EXPECT_NE(result.errorLine.find(GetParam().cause), std::string::npos) << result.errorLine;
    EXPECT_EQ(
        result.errorLine.find("put the distribution's BEACON.PAR on drive A:") != std::string::npos,
        GetParam().sentToFloppy)
        << result.errorLine;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, GivingUp,
    ::testing::Values(GiveUpCase{"FloppyLacksTheFile",
                                 [](const TempDrives& d) {
                                     std::filesystem::remove(d.a() / "BEACON.PAR");
                                 },
                                 "A:\\BEACON.PAR", true},
                      GiveUpCase{"FloppyDriveNotThere",
                                 [](const TempDrives& d) { std::filesystem::remove_all(d.a()); },
                                 "Drive A: is not ready", false},
                      GiveUpCase{"FloppyFileIsADirectory",
                                 [](const TempDrives& d) {
                                     std::filesystem::remove(d.a() / "BEACON.PAR");
                                     std::filesystem::create_directory(d.a() / "BEACON.PAR");
                                 },
                                 "it is a directory", false},
                      GiveUpCase{"ParameterFileALinkOffTheDrive",
                                 [](const TempDrives& d) {
                                     std::filesystem::create_symlink(
                                         d.root() / "elsewhere/BEACON.PAR", d.c() / "BEACON.PAR");
                                 },
                                 "leads outside drive C:", false}),
    [](const auto& info) { return std::string(info.param.name); });

// C: on a read-only disk: the floppy is fine, the copies cannot land.
TEST_F(EditorFlow, GivingUpOnAReadOnlyDriveCSaysSo) {
    std::filesystem::remove(temp_.c() / "BEACON.PAR");
    writeBytes(temp_.a() / "BEACON.PAR", formatParameterBytes(sampleParameters()));
    const testing::ReadOnlyDirectory readOnly(temp_.c());
    if (!readOnly.failure().empty()) {
        GTEST_SKIP() << "C: cannot be made read-only here: " << readOnly.failure();
    }
    const ProgramOutcome result = run();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.errorLine.find("drive C: cannot be written"), std::string::npos)
        << result.errorLine;
    EXPECT_NE(result.errorLine.find(readOnly.writeError()), std::string::npos) << result.errorLine;
    EXPECT_EQ(result.errorLine.find("drive A:"), std::string::npos) << result.errorLine;
}

TEST_F(EditorFlow, ShortFileEndsWithOneLineAndNoCopy) {
    const std::string bytes = formatParameterBytes(sampleParameters());
    writeBytes(temp_.c() / "BEACON.PAR", bytes.substr(0, bytes.size() - 5));
    const ProgramOutcome result = run();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_FALSE(result.errorLine.empty());
    EXPECT_TRUE(commands_.lines.empty());
}

TEST_F(EditorFlow, CommandProcessorFailureEndsWithItsLine) {
    commands_.result = Status::failure("no process could be made");
    toolkit_.pushKey(keys::esc);
    const ProgramOutcome result = run();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(result.errorLine, "no process could be made");
}

// Each dialog as it stands when the user reaches it: the script ends there,
// so the toolkit's input runs out while the dialog is on the screen.
struct DialogScreenCase {
    const char* name;
    std::vector<KeyCode> keysToReach;
    // Texts expected at (screen row, screen column).
    std::vector<std::tuple<int, int, std::string>> texts;
};

class DialogScreens : public EditorFlow, public ::testing::WithParamInterface<DialogScreenCase> {};

TEST_P(DialogScreens, ShowTheirTextsAtTheirPlaces) {
    for (KeyCode k : GetParam().keysToReach) {
        toolkit_.pushKey(k);
    }
    EXPECT_THROW(run(), ScriptExhausted);
    for (const auto& [row, col, text] : GetParam().texts) {
        const std::string line = toolkit_.rowText(row);
        ASSERT_GE(line.size(), static_cast<std::size_t>(col - 1 + text.size())) << row;
        EXPECT_EQ(line.substr(static_cast<std::size_t>(col - 1), text.size()), text)
            << "row " << row << ": " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, DialogScreens,
                         ::testing::Values(
                             // Menu window at row 4, column 6.
                             DialogScreenCase{"menu",
                                              {},
                                              {{7, 8, "You can modify parameters"},
                                               {9, 8, "  or just run the scan"},
                                               {14, 28, " check/modify parameters "},
                                               {18, 28, "     start of scan       "}}},
                             // Beacon list at row 2, column 7; beacon 1 on window row 2.
                             DialogScreenCase{"beacon list",
                                              {keys::enter},
                                              {{4, 9, "QRA:"},
                                               {4, 14, "CALL10"},
                                               {4, 22, "QTH:"},
                                               {4, 27, "Place 10"},
                                               {21, 9, "QRA:"},
                                               {21, 14, "CALL27"},
                                               {4, 47, "   now you can modify"},
                                               {5, 47, "callsigns and locations"},
                                               {7, 42, "to store the whole list, hit OK"},
                                               {10, 54, " OK "}}},
                             DialogScreenCase{"frequencies",
                                              {keys::enter, keys::esc},
                                              {{4, 9, "QRG1"},
                                               {4, 15, "14100000"},
                                               {4, 24, "Hz"},
                                               {12, 9, "QRG5"},
                                               {12, 15, "14104000"},
                                               {12, 24, "Hz"},
                                               {4, 42, "   now you can modify  "},
                                               {5, 42, "the frequencies(integers only)"}}},
                             DialogScreenCase{"transceiver settings",
                                              {keys::enter, keys::esc, keys::esc},
                                              {{3, 9, "serial port"},
                                               {3, 30, "filterbandwidth"},
                                               {3, 52, "output"},
                                               {9, 32, "You can check/modify RX-Parameters now"},
                                               {10, 32, "to store parameters, hit OK"},
                                               {12, 9, "time-synchronization"}}},
                             DialogScreenCase{"save or scan",
                                              {keys::enter, keys::esc, keys::esc, keys::esc},
                                              {{7, 8, "store parameters only or scan"}}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace beacons
