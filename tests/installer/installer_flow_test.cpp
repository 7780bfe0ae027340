// install's flow on the test toolkit: the command lines for each way the
// path field can be left, and the dialog left on the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/installer_flow.h"
#include "tests/editor/editor_fixture.h"
#include "ui/toolkit/test_toolkit.h"

namespace beacons {
namespace {

using testing::RecordingCommands;

struct PathCase {
    const char* name;
    std::vector<KeyCode> keysBefore;
    const char* typed;
    std::vector<KeyCode> keysAfter;
    std::string targetPath;
};

class InstallerPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(InstallerPath, CopiesWithThePathAsTheFieldLeftIt) {
    const PathCase& c = GetParam();
    TestToolkit toolkit;
    for (KeyCode k : c.keysBefore) {
        toolkit.pushKey(k);
    }
    toolkit.pushText(c.typed);
    for (KeyCode k : c.keysAfter) {
        toolkit.pushKey(k);
    }
    RecordingCommands commands;
    const ProgramOutcome result = runInstaller(toolkit, commands);
    EXPECT_EQ(result.exitStatus, 0) << result.errorLine;
    EXPECT_EQ(commands.lines, (std::vector<std::string>{"copy A:\\BEACON.PAR C:\\",
                                                        "copy A:\\RIGSET.EXE " + c.targetPath,
                                                        "copy A:\\beacons.exe " + c.targetPath}));
    EXPECT_EQ(toolkit.pendingInput(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Installer, InstallerPath,
    ::testing::Values(
        PathCase{"proposed", {}, "", {keys::enter, keys::enter}, "C:\\"},
        PathCase{"without_backslash", {}, "D:\\BEACONS", {keys::enter, keys::enter}, "D:\\BEACONS"},
        PathCase{"emptied",
                 {keys::backspace, keys::backspace, keys::backspace},
                 "",
                 {keys::enter, keys::enter},
                 ""},
        PathCase{"escape_at_once", {keys::esc}, "", {}, "C:\\"},
        PathCase{"escape_on_ok", {keys::enter, keys::esc}, "", {}, "C:\\"},
        PathCase{"shell_syntax",
                 {},
                 "C:\\x;touch PWNED",
                 {keys::enter, keys::enter},
                 "C:\\x;touch PWNED"},
        // Tab on the button moves the focus back to the field; only Enter on
        // " OK " or Esc ends the dialog.
        PathCase{"tab_back_to_field",
                 {keys::enter, keys::tab},
                 "E:\\",
                 {keys::enter, keys::enter},
                 "E:\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Installer, DialogStaysOnTheScreenWithItsTexts) {
    TestToolkit toolkit;
    toolkit.pushKeys({keys::enter, keys::enter});
    RecordingCommands commands;
    commands.effect = [&toolkit](std::string_view) {
        toolkit.console().write("        1 file(s) copied");
        toolkit.console().endLine();
    };
    ASSERT_EQ(runInstaller(toolkit, commands).exitStatus, 0);
    const std::string screen = toolkit.screenText();
    // Window corner at row 2, column 7: the texts at window rows 2, 3 and 5.
    const std::string first = "The parameterfile BEACON.PAR will be copied to drive C:\\ ";
    const std::string second = "For the ..EXE-programs you can choose another drive\\path:";
    EXPECT_EQ(toolkit.rowText(4).substr(12, first.size()), first);
    EXPECT_EQ(toolkit.rowText(5).substr(12, second.size()), second);
    EXPECT_EQ(toolkit.rowText(7).substr(11, 12), "your choice:");
    EXPECT_NE(screen.find("INSTALL"), std::string::npos);
    // The messages stand under the window (rows 2 to 11) and its shadow.
    EXPECT_EQ(toolkit.rowText(13).substr(0, 24), "        1 file(s) copied");
    EXPECT_EQ(toolkit.rowText(15).substr(0, 24), "        1 file(s) copied");
}

}  // namespace
}  // namespace beacons
