// rigsim's command line: every option in both spellings, and the one error
// line that names the argument at fault.
#include "tools/rigsim/rigsim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace beacons::rigsim {
namespace {

using Parsed = std::variant<RigsimOptions, HelpWanted, VersionWanted, std::string>;

// Builds an argument list as main() receives it. The vector is taken by value because the pointers
// need strings that can be written to and that last until parseOptions() returns.
Parsed parse(std::vector<std::string> args) {
    // The program name goes in before any pointer is taken; inserting later could move the strings
    // and leave argv pointing at their old places.
    args.insert(args.begin(), "rigsim");
    std::vector<char*> argv;
    // By reference, as a pointer into a loop copy would dangle after its round.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // The closing null is not counted: {"--seed", "3"} gives a count of 3 and four pointers.
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(args.size()), argv.data());
}

TEST(RigsimOptions, EveryOptionInBothSpellings) {
    // std::get throws when parse() gave help, version or an error line, so a refused option fails
    // the test here.
    const RigsimOptions separate = std::get<RigsimOptions>(
        parse({"--device", "/dev/ttyS9", "--path-file", "p.txt", "--log", "l.txt", "--identity",
               "ID019;", "--prefix-error", "--no-reply", "--garbage", "--late-ms", "250",
               "--silent-after", "4", "--exit-after", "7", "--seed", "42"}));
    const RigsimOptions joined = std::get<RigsimOptions>(
        parse({"--device=/dev/ttyS9", "--path-file=p.txt", "--log=l.txt", "--identity=ID019;",
               "--prefix-error", "--no-reply", "--garbage", "--late-ms=250", "--silent-after=4",
               "--exit-after=7", "--seed=42"}));
    for (const RigsimOptions& o : {separate, joined}) {
        EXPECT_EQ(o.devicePath, "/dev/ttyS9");
        EXPECT_EQ(o.pathFile, "p.txt");
        EXPECT_EQ(o.logPath, "l.txt");
        EXPECT_EQ(o.identity, "ID019;");
        EXPECT_TRUE(o.prefixError);
        EXPECT_TRUE(o.noReply);
        EXPECT_TRUE(o.garbage);
        EXPECT_EQ(o.lateReply_ms, 250);
        EXPECT_EQ(o.silentAfter, 4);
        EXPECT_EQ(o.exitAfter, 7);
        EXPECT_EQ(o.seed, 42u);
    }
}

TEST(RigsimOptions, NoneGiveTheDefaults) {
    const RigsimOptions o = std::get<RigsimOptions>(parse({}));
    EXPECT_EQ(o.devicePath, "");
    EXPECT_EQ(o.identity, "ID015;");
    EXPECT_FALSE(o.prefixError || o.noReply || o.garbage);
    EXPECT_EQ(o.lateReply_ms, 0);
    // -1 cannot be given on the command line: FaultsNameTheArgument expects "--silent-after -1" to
    // be refused.
    EXPECT_EQ(o.silentAfter, -1);
    EXPECT_EQ(o.exitAfter, -1);
    EXPECT_EQ(o.seed, 1u);
}

// An option that needs a value takes the next argument as it stands, so "--log" becomes the
// identity and is not reported as lacking its own value.
TEST(RigsimOptions, AValueMayLookLikeAnOption) {
    EXPECT_EQ(std::get<RigsimOptions>(parse({"--identity", "--log"})).identity, "--log");
}

// Arguments are judged from left to right and the first decisive one ends the parse: "--help"
// hides a later "--bogus", while an earlier "--bogus" hides "--help".
TEST(RigsimOptions, HelpAndVersionUntilTheFirstFault) {
    EXPECT_TRUE(std::holds_alternative<HelpWanted>(parse({"--help"})));
    EXPECT_TRUE(std::holds_alternative<HelpWanted>(parse({"-h"})));
    EXPECT_TRUE(std::holds_alternative<HelpWanted>(parse({"--garbage", "--help", "--bogus"})));
    EXPECT_TRUE(std::holds_alternative<VersionWanted>(parse({"--version"})));
    EXPECT_TRUE(std::holds_alternative<VersionWanted>(parse({"--seed", "3", "--version"})));
    EXPECT_EQ(std::get<std::string>(parse({"--bogus", "--help"})),
              "rigsim: bad option --bogus (see rigsim --help)");
}

TEST(RigsimOptions, FaultsNameTheArgument) {
    // What is named depends on the spelling: a bad value of its own is named alone ("abc"), a
    // joined one with its option ("--seed=abc"), and a missing value by the option.
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"--garbage", "stray", "--no-reply"}, "stray"},
        {{"--device"}, "--device"},        // the value is missing
        {{"--seed"}, "--seed"},            // the value is missing
        {{"--seed", "abc"}, "abc"},        // not a number
        {{"--seed=abc"}, "--seed=abc"},    // not a number
        {{"--silent-after", "-1"}, "-1"},  // negative
        {{"--exit-after", "3x"}, "3x"},
        {{"--late-ms", "600001"}, "600001"},  // beyond ten minutes
        {{"--late-ms=600001"}, "--late-ms=600001"},
        {{"--version=2"}, "--version=2"},  // takes no value
        {{"--garbage=yes"}, "--garbage=yes"},
        {{"--log", "l.txt", "--bogus", "--seed", "abc"}, "--bogus"},  // the first fault
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.named;
        EXPECT_EQ(std::get<std::string>(parsed),
                  std::string("rigsim: bad option ") + c.named + " (see rigsim --help)");
    }
    // The limit itself is accepted: 600000 passes and 600001 above does not.
    EXPECT_EQ(std::get<RigsimOptions>(parse({"--late-ms", "600000"})).lateReply_ms, 600000);
}

}  // namespace
}  // namespace beacons::rigsim
