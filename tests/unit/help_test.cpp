// The lock's command line: which words ask for the help or the version,
// and that everything else runs the lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/control/help.h"

namespace {

// The views point into the strings of words, which outlive the call, so no text is copied.
CommandRequest requestOf(const std::vector<std::string>& words) {
    std::vector<TextView> views;
    for (const std::string& w : words)
        views.push_back(TextView{reinterpret_cast<const uint8_t*>(w.data()), static_cast<uint16_t>(w.size())});
    return commandRequest(static_cast<int>(views.size()), views.data());
}

struct Case {
    std::vector<std::string> words;
    CommandRequest expected;
};

TEST(CommandLine, OnlyAWholeSingleRequestWordStopsTheLockFromRunning) {
    const CommandRequest run = CommandRequest::runLock, help = CommandRequest::showHelp,
                         version = CommandRequest::showVersion;
    // Besides the exact words, the table holds near misses: other case, one character too many,
    // one too few. Two words run the lock even when each alone would be a request, as with
    // "--version" "--help".
    const Case cases[] = {
        {{}, run},
        {{"--help"}, help},
        {{"-h"}, help},
        {{"/?"}, help},
        {{"-?"}, help},
        {{"--version"}, version},
        {{""}, run},
        {{"--HELP"}, run},
        {{"/h"}, run},
        {{"/?x"}, run},
        {{"--help="}, run},
        {{"--versio"}, run},
        {{"--version", "--help"}, run},
        {{"--help", "x"}, run},
        {{"x", "--help"}, run},
    };
    for (const Case& c : cases) {
        // The brackets make an empty word visible in a failure: {""} shows as [], no words at all
        // as nothing.
        std::string shown;
        for (const std::string& w : c.words) shown += "[" + w + "]";
        EXPECT_EQ(static_cast<int>(requestOf(c.words)), static_cast<int>(c.expected)) << shown;
    }
}

}  // namespace
