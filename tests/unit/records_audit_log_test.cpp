// The audit log Logbuch.log, byte for byte.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim_runner/simulated_run.h"
#include "src/records/records.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::readFile;

// The lines of a CR LF text without their line ends; a last line without a
// line end counts too.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            if (start < bytes.size()) lines.push_back(bytes.substr(start));
            return lines;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
}

const char logName[] = "Logbuch.log";

std::string sp(size_t n) { return std::string(n, ' '); }
std::string rep(const std::string& s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// The fixed lines in code page 437 bytes: ┌ DA, ─ C4, ┐ BF, └ C0, ┘ D9, ß E1.
const std::string topFrame = sp(4) + "\xDA" + rep("\xC4", 27) + " Programmstart " + rep("\xC4", 26) + "\xBF ";
const std::string bottomFrame = sp(4) + "\xC0" + rep("\xC4", 68) + "\xD9";
const std::string failedLabel = sp(31) + "Falsches Pa\xE1wort: ";
const std::string grantedLine = sp(31) + "Richtiges Pa\xE1wort  ";
const std::string restartLine = sp(26) + "Computer wurde neu gestartet ";
const std::string crlf = "\r\n";

class AuditLog : public fixture::SimTest {};

// Two runs on a new log: a good login after two failures, then three
// failures and the forced restart.
TEST_F(AuditLog, TwoRunsGiveTheWorkedExampleByteForByte) {
    sim::setClock(1996, 6, 5, 8, 5, 0);
    LogProgramStart();
    LogFailedAttempt();
    LogFailedAttempt();
    sim::setClock(1996, 6, 5, 8, 6, 0);
    LogAccessGranted();
    sim::setClock(1996, 11, 12, 17, 30, 0);
    LogProgramStart();
    LogFailedAttempt();
    LogFailedAttempt();
    LogFailedAttempt();
    sim::setClock(1996, 11, 12, 17, 41, 0);
    LogForcedRestart();

    const std::string expected =
        crlf +
        topFrame + crlf +
        sp(24) + "Mittwoch der 5.6.1996 um 8:05 Uhr" + crlf +
        sp(65) + crlf +
        failedLabel + sp(65) + crlf +
        failedLabel + crlf +
        sp(69) + crlf +
        grantedLine + crlf +
        sp(24) + "Mittwoch der 5.6.1996 um 8:06 Uhr" + crlf +
        bottomFrame + " " + crlf +
        crlf +
        topFrame + crlf +
        sp(24) + "Dienstag der 12.11.1996 um 17:30 Uhr" + crlf +
        sp(65) + crlf +
        failedLabel + sp(65) + crlf +
        failedLabel + sp(65) + crlf +
        failedLabel + crlf +
        crlf +
        restartLine + crlf +
        sp(24) + "Dienstag der 12.11.1996 um 17:41 Uhr" + crlf +
        bottomFrame + "  " + crlf;
    std::string actual = readFile(logName);
    EXPECT_EQ(actual, expected);

    // The line lengths as published with the example, independent of the
    // expected text above.
    std::vector<size_t> lengths;
    for (const std::string& line : splitLines(actual)) lengths.push_back(line.size());
    EXPECT_EQ(lengths, (std::vector<size_t>{0, 75, 57, 65, 114, 49, 69, 50, 57, 75, 0, 75, 60, 65, 114, 114, 49, 0,
                                            55, 60, 76}));
    EXPECT_EQ(actual.substr(actual.size() - 2), crlf);
}

// Runs of other shapes, by their line lengths (8:05, a 57-character time
// line) and whether the file ends with a complete line.
TEST_F(AuditLog, BlocksOfOtherRuns) {
    struct Case {
        const char* run;
        std::vector<void (*)()> steps;
        std::vector<size_t> lengths;
        bool endsWithLineEnd;
    };
    const std::vector<Case> cases = {
        {"good login at once: empty line and 69 spaces before the label",
         {LogProgramStart, LogAccessGranted}, {0, 75, 57, 0, 69, 50, 57, 75}, true},
        {"one failure, then good", {LogProgramStart, LogFailedAttempt, LogAccessGranted},
         {0, 75, 57, 65, 49, 69, 50, 57, 75}, true},
        {"power cut: the next start follows the open block",
         {LogProgramStart, LogFailedAttempt, LogProgramStart}, {0, 75, 57, 65, 49, 75, 57}, true},
        {"a failure leaves its label line open", {LogProgramStart, LogFailedAttempt}, {0, 75, 57, 65, 49}, false},
        {"restart directly after the start", {LogProgramStart, LogForcedRestart},
         {0, 75, 57, 0, 0, 55, 57, 76}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        std::remove(logName);
        for (auto step : c.steps) step();
        std::string log = readFile(logName);
        std::vector<size_t> lengths;
        for (const std::string& line : splitLines(log)) lengths.push_back(line.size());
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(log.size() >= 2 && log.substr(log.size() - 2) == crlf, c.endsWithLineEnd);
    }
}

// The time-stamp line: weekday names, no leading zeros but for the minute,
// the year in full.
TEST_F(AuditLog, TimeStampLines) {
    struct Case {
        int year, month, day, hour, minute;
        const char* line;
    };
    const Case cases[] = {
        {1996, 6, 2, 8, 5, "Sonntag der 2.6.1996 um 8:05 Uhr"},
        {1996, 3, 4, 8, 5, "Montag der 4.3.1996 um 8:05 Uhr"},
        {1996, 6, 4, 10, 0, "Dienstag der 4.6.1996 um 10:00 Uhr"},
        {1996, 6, 5, 9, 9, "Mittwoch der 5.6.1996 um 9:09 Uhr"},
        {2026, 12, 31, 23, 59, "Donnerstag der 31.12.2026 um 23:59 Uhr"},
        {1996, 6, 7, 0, 0, "Freitag der 7.6.1996 um 0:00 Uhr"},
        {2000, 1, 1, 0, 7, "Samstag der 1.1.2000 um 0:07 Uhr"},
        {2000, 1, 1, 12, 7, "Samstag der 1.1.2000 um 12:07 Uhr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::remove(logName);
        sim::setClock(c.year, c.month, c.day, c.hour, c.minute, 30);
        LogProgramStart();
        LogForcedRestart();
        std::vector<std::string> lines = splitLines(readFile(logName));
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[2], sp(24) + c.line);
        EXPECT_EQ(lines[6], sp(24) + c.line);
    }
}

// A character 26 in the last 128 bytes ends the text: the entry is written
// from it on and what followed is gone. Further back it is just a byte.
TEST_F(AuditLog, ContinuesFromAnEndOfFileMark) {
    const std::string old = sp(24) + "Mittwoch der 5.6.1996 um 8:05 Uhr" + crlf;
    struct Case {
        const char* what;
        std::string before;
        std::string kept;
    };
    const std::string filler(127, 'x');
    const Case cases[] = {
        {"mark right after a line", old + "\x1A" + "rest", old},
        {"mark 128 bytes before the end", old + "\x1A" + filler, old},
        {"mark 129 bytes before the end", old + "\x1A" + filler + "y", old + "\x1A" + filler + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::writeFile(logName, c.before);
        LogFailedAttempt();
        EXPECT_EQ(readFile(logName), c.kept + sp(65) + crlf + failedLabel);
    }
}

}  // namespace
