// beaconview's command line: the picture option, one result file, and the
// error line for anything else.
#include "beaconview/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace beacons::view {
namespace {

// One parseOptions call reads each row, and the rows fix two rules of precedence. --svg takes the
// next argument whatever it looks like, so "--svg --help" writes a picture to a file called --help
// and shows no help. --help ends the reading: "scan.txt --help --bogus" succeeds although --bogus
// alone is an error, and the file named before it is kept.
TEST(ViewOptions, ActionsAndFiles) {
    const struct {
        std::vector<std::string> args;
        Action action;
        const char* svgPath;
        const char* resultPath;  // nullptr: none given
    } cases[] = {
        {{}, Action::ShowGrid, "", nullptr},
        {{"scan.txt"}, Action::ShowGrid, "", "scan.txt"},
        {{"-"}, Action::ShowGrid, "", "-"},
        {{"--svg", "out.svg"}, Action::WriteSvg, "out.svg", nullptr},
        {{"--svg", "-", "scan.txt"}, Action::WriteSvg, "-", "scan.txt"},
        {{"scan.txt", "--svg", "out.svg"}, Action::WriteSvg, "out.svg", "scan.txt"},
        {{"--svg", "--help"}, Action::WriteSvg, "--help", nullptr},  // the picture's name
        {{"--help"}, Action::Help, "", nullptr},
        {{"-h"}, Action::Help, "", nullptr},
        {{"scan.txt", "--help", "--bogus"}, Action::Help, "", "scan.txt"},
        {{"--version"}, Action::Version, "", nullptr},
    };
    for (const auto& c : cases) {
        const Result<Options> parsed = parseOptions(c.args);
        // ASSERT leaves the test here, so value() is not asked of a failed parse; the parser's own
        // message says why.
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        EXPECT_EQ(parsed.value().action, c.action);
        EXPECT_EQ(parsed.value().svgPath, c.svgPath);
        // No file given and a file named "-" must stay apart: the first is an empty optional, the
        // second the text "-" passed through as it stands.
        if (c.resultPath) {
            EXPECT_EQ(parsed.value().resultPath, std::string(c.resultPath));
        } else {
            EXPECT_FALSE(parsed.value().resultPath.has_value());
        }
    }
}

// Arguments are taken from left to right and the first fault is the one reported. In "a b --help"
// the second file fails before --help is reached, and in "a --bogus b" the option fails before b
// can count as a second file.
TEST(ViewOptions, FaultsInTheOrderGiven) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--svg"}, "--svg needs the picture's file name"},
        {{"--colour"}, "unknown option --colour"},
        {{"-x"}, "unknown option -x"},
        {{"a", "b"}, "only one result file, please"},
        {{"a", "b", "--help"}, "only one result file, please"},
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"a", "--bogus", "b"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const Result<Options> parsed = parseOptions(c.args);
        ASSERT_FALSE(parsed.ok()) << c.error;
        EXPECT_EQ(parsed.message(), c.error);
    }
}

}  // namespace
}  // namespace beacons::view
