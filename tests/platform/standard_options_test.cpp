// --help and --version: the first of the two on the command line answers,
// every other argument is passed over.
#include "platform/common/standard_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace beacons {
namespace {

TEST(StandardOptions, FirstOfTheTwoAnswersTheRestIsIgnored) {
    // The last case shows that only the exact spellings count: --help=yes, -h and -v are passed
    // over like any other word.
    const struct {
        std::vector<std::string> args;
        bool answered;
        const char* printed;
    } cases[] = {
        {{}, false, ""},
        {{"--help"}, true, "usage\n"},
        {{"--version"}, true, "prog (beacons) 9.8.7\n"},
        {{"file", "-x", "--help"}, true, "usage\n"},
        {{"--version", "--help"}, true, "prog (beacons) 9.8.7\n"},
        {{"--frobnicate", "--version"}, true, "prog (beacons) 9.8.7\n"},
        {{"-x", "--frobnicate", "file"}, false, ""},
        {{"--help=yes", "-h", "-v"}, false, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words(c.args);
        // The program name takes the first place, as in a real argv, and is counted in
        // words.size().
        words.insert(words.begin(), "prog");
        std::vector<char*> argv;
        for (std::string& word : words) {
            // These pointers lead into the strings of words, so words must not change from here
            // until the call is done.
            argv.push_back(word.data());
        }
        // A C argv ends with a null pointer that argc does not count, hence words.size() below and
        // not argv.size().
        argv.push_back(nullptr);
        ::testing::internal::CaptureStdout();
        // Standard output is captured around this call alone, and the capture is closed before the
        // checks so that their own messages are not swallowed.
        const bool answered = answerStandardOption(static_cast<int>(words.size()), argv.data(),
                                                   "prog", "9.8.7", "usage\n");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(answered, c.answered) << words.size();
        EXPECT_EQ(printed, c.printed) << words.size();
    }
}

}  // namespace
}  // namespace beacons
