// Whole runs of the lock on the simulated machine: from the start to the
// granted end or the cold restart.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/unit/fixture.h"

using fixture::readFile;
using fixture::record;
using fixture::writeFile;

namespace {

std::string codeOf(const std::string& keys) { return fixture::passwordCodeOf(keys); }

class MainFlowTest : public fixture::SimTest {
protected:
    // Puts in place the three files a run starts from, so it has to come before runProgram. The
    // password is stored as its code, not as the keys. Each setting becomes one record of three
    // bytes, so the usual six texts give a file of 18 bytes. The first setting is the attempt
    // limit.
    void install(const std::string& password, std::initializer_list<std::string> settingTexts,
                 const std::string& lockout) {
        writeFile("Vestrik.001", record(codeOf(password), 255));
        std::string s;
        for (auto& t : settingTexts) s += record(t, 2, ' ');
        writeFile("Vestrik.002", s);
        writeFile("Vestrik.003", lockout);
    }
    // The duration comes first, then the minutes still pending. The tests use it both for the
    // starting file and for the content they expect after the run.
    static std::string lockoutFile(const char* duration, const char* pending) {
        return record(duration, 2, ' ') + record(pending, 2, ' ');
    }
    // The search goes on one character after the start of a match, not after its end, so
    // overlapping matches count too: "aa" is found twice in "aaa".
    static int count(const std::string& haystack, const std::string& needle) {
        int n = 0;
        for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
        return n;
    }
};

TEST_F(MainFlowTest, TheRightPasswordAtAttemptOneEndsWithExitCode0AndAClearedScreen) {
    install("geheim", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "00"));
    sim::pushKeys("geheim\r");
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 0);
    EXPECT_SCREEN(fixture::ExpectedScreen(0x07), fixture::captureScreen());
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, "Programmstart"), 1);
    EXPECT_EQ(count(log, fixture::cp437("Richtiges Paßwort")), 1);
    EXPECT_EQ(count(log, fixture::cp437("Falsches Paßwort")), 0);
    // Journal lines come from failed attempts; without one the file is not even created.
    EXPECT_FALSE(fixture::exists("Vestrik.004"));
    // Every start writes the lockout file back with nothing pending.
    EXPECT_EQ(readFile("Vestrik.003"), lockoutFile("05", "00"));
}

TEST_F(MainFlowTest, TheRightPasswordAtAttemptThreeStillGrantsAccess) {
    install("geheim", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "00"));
    sim::pushKeys("x\ry\rgeheim\r");
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.code, 0);
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, fixture::cp437("Falsches Paßwort")), 2);
    // The last failure is compared with the first success, which places both failures before the
    // granted entry.
    EXPECT_LT(log.rfind(fixture::cp437("Falsches Paßwort")), log.find(fixture::cp437("Richtiges Paßwort")));
    std::string journal = readFile("Vestrik.004");
    EXPECT_EQ(count(journal, "\r\n"), 2);  // review "3": kept
}

TEST_F(MainFlowTest, CtrlCAtThePromptIsAnOrdinaryKey) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\x03a"
    // would be the single character 3Ah instead of character 3 and an "a".
    install("\x03" "a", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "00"));
    sim::pushKeys("\x03" "a\r");
    EXPECT_EQ(sim::runProgram().code, 0);
}

TEST_F(MainFlowTest, TheLastPermittedFailureLeadsToTheColdRestart) {
    // With a limit of 1 the single wrong entry already denies access, and the duration "00" leaves
    // no minutes to wait before the restart.
    install("geheim", {"1", "3", "1", "1", "14", "0"}, lockoutFile("00", "00"));
    sim::pushKeys("falsch\r");
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.ending, sim::Ending::ColdRestart);
    std::string log = readFile("Logbuch.log");
    // The label is 18 bytes long in code page 437, where ß takes one byte; the offset 18 below
    // therefore points just past its final space.
    size_t failed = log.find(fixture::cp437("Falsches Paßwort: "));
    size_t restart = log.find("Computer wurde neu gestartet");
    ASSERT_NE(failed, std::string::npos);
    ASSERT_NE(restart, std::string::npos);
    // Nothing but the entry's own line ends lies between them.
    EXPECT_EQ(log.substr(failed + 18, restart - failed - 18), "\r\n\r\n" + std::string(26, ' '));
    EXPECT_EQ(readFile("Vestrik.003"), lockoutFile("00", "00"));
    EXPECT_EQ(count(readFile("Vestrik.004"), "\r\n"), 1);
}

TEST_F(MainFlowTest, AnInterruptedLockoutRunsFirstAndKeysTypedMeanwhileReachAttemptOne) {
    install("ok", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "01"));
    // The keys are queued before the run begins, so they are already waiting while the pending
    // minute passes. They must neither shorten it nor get lost.
    sim::pushKeys("ok\r");
    bool promptSeen = false;
    bool keyDuringLockout = false;
    // promptSeen is set anew at each key and ends with the answer for the last one, while
    // keyDuringLockout keeps a single early read until the end. Together they show that no key was
    // taken before 59 seconds had passed.
    sim::setObserver([&](sim::Event e, uint32_t) {
        if (e == sim::Event::KeyRead) {
            // The first key is read at the prompt, after the lockout's minute.
            promptSeen = sim::elapsedMs() >= 59000;
            keyDuringLockout |= !promptSeen;
        }
    });
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.code, 0);
    EXPECT_TRUE(promptSeen);
    EXPECT_FALSE(keyDuringLockout);
    EXPECT_EQ(readFile("Vestrik.003"), lockoutFile("05", "00"));
}

TEST_F(MainFlowTest, ARunTimeErrorAfterTheStartLeavesOnlyTheStartEntry) {
    install("ok", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "00"));
    // Replaces the 18 bytes install wrote with 21, one record more than the six settings. The run
    // must stop with 100, but only after the start entry has reached the log.
    writeFile("Vestrik.002", std::string(21, '\x01'));  // 7 records
    sim::ProgramEnded ended = sim::runProgram();
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 100);
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, "Programmstart"), 1);
    // This word is part of both the failure and the success label, so one count of 0 rules out
    // either entry.
    EXPECT_EQ(count(log, fixture::cp437("Paßwort")), 0);
    EXPECT_NE(sim::screenText().find("Laufzeitfehler 100"), std::string::npos);
}

// Only the grant tells a program that started the lock that access was
// granted; every other end that returns with an exit code, 0 included,
// does not.
TEST_F(MainFlowTest, OnlyTheGrantTellsItsStarterThatAccessWasGranted) {
    struct Case {
        const char* what;
        const char* keys;
        bool settingsCutShort;
        bool passwordFileMissing;
        int code;
        bool granted;
    } cases[] = {
        {"the right password", "ok\r", false, false, 0, true},
        {"the right password at the third attempt", "a\rb\rok\r", false, false, 0, true},
        {"a data file missing", "ok\r", false, true, 2, false},
        {"a run-time error", "ok\r", true, false, 100, false},
    };
    for (const Case& c : cases) {
        std::remove("Vestrik.001");
        std::remove("Logbuch.log");
        install("ok", {"3", "3", "1", "1", "14", "0"}, lockoutFile("05", "00"));
        if (c.settingsCutShort) writeFile("Vestrik.002", std::string(21, '\x01'));
        if (c.passwordFileMissing) std::remove("Vestrik.001");
        sim::resetMachine();
        sim::pushKeys(c.keys);
        sim::ProgramEnded ended = sim::runProgram();
        EXPECT_EQ(ended.ending, sim::Ending::Exit) << c.what;
        EXPECT_EQ(ended.code, c.code) << c.what;
        EXPECT_EQ(ended.granted, c.granted) << c.what;
    }
}

// Whether the bytes are whole entries, each one of `entries`, one after
// the other.
bool wholeEntries(std::string bytes, const std::vector<std::string>& entries) {
    while (!bytes.empty()) {
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const std::string& e) { return bytes.compare(0, e.size(), e) == 0; });
        if (entry == entries.end()) return false;
        bytes.erase(0, entry->size());
    }
    return true;
}

// Each file call of a run fails in turn, as SQLite's tests fail each call
// of a transaction (a wrong password, the right one, the journal shown and
// emptied): the run ends with the call's error as its run-time error stop,
// or goes around it where the lock says so (the lockout file) or counts the
// file as missing (a journal that cannot be opened); and the log and the
// journal keep whole entries only, never a piece of one.
TEST_F(MainFlowTest, AnyFileCallThatFailsEndsTheRunWithItsErrorAndTearsNoEntry) {
    using fileFaults::Operation;
    auto start = [&] {
        std::remove("Logbuch.log");
        std::remove("Vestrik.004");
        install("geheim", {"3", "1", "1", "1", "14", "0"}, lockoutFile("05", "00"));  // the journal always shown
        sim::reset();
        clearProgramState();
        sim::pushKeys("x\rgeheim\r\r");
    };
    start();
    sim::ProgramEnded clean = sim::runProgram();
    ASSERT_EQ(clean.ending, sim::Ending::Exit);
    ASSERT_EQ(clean.code, 0);
    // The log's entries: the start, the failed attempt (its label line left
    // open), the grant.
    const std::string log = readFile("Logbuch.log");
    const size_t started = log.find("Uhr\r\n") + 5;
    const size_t failed = log.find(fixture::cp437("Falsches Paßwort: ")) + 18;
    ASSERT_LT(started, failed);
    const std::vector<std::string> logEntries = {log.substr(0, started), log.substr(started, failed - started),
                                                 log.substr(failed)};
    const std::vector<std::string> journalEntries = {" Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n"};

    const Operation operations[] = {Operation::open,     Operation::create, Operation::read,  Operation::write,
                                    Operation::seek,     Operation::truncate, Operation::commit, Operation::close};
    constexpr int kinds = sizeof operations / sizeof operations[0];
    uint32_t made[kinds];
    for (int i = 0; i < kinds; ++i) made[i] = fileFaults::calls(operations[i]);
    int stops = 0;
    for (int i = 0; i < kinds; ++i) {
        ASSERT_GT(made[i], 0u) << i;
        for (uint32_t k = 0; k < made[i]; ++k) {
            const std::string where = "call " + std::to_string(k) + " of operation " + std::to_string(i);
            start();
            fileFaults::inject({operations[i], nullptr, dosError::writeFault, static_cast<uint16_t>(k), true});
            sim::ProgramEnded ended = sim::runProgram();
            fileFaults::clear();
            EXPECT_EQ(ended.ending, sim::Ending::Exit) << where;
            if (ended.code == dosError::writeFault) {
                ++stops;
                EXPECT_NE(sim::screenText().find("Laufzeitfehler 29"), std::string::npos) << where;
            } else {
                EXPECT_EQ(ended.code, 0) << where;
            }
            EXPECT_TRUE(wholeEntries(fixture::exists("Logbuch.log") ? readFile("Logbuch.log") : "", logEntries))
                << where << ": " << testing::PrintToString(readFile("Logbuch.log"));
            EXPECT_TRUE(wholeEntries(fixture::exists("Vestrik.004") ? readFile("Vestrik.004") : "", journalEntries))
                << where << ": " << testing::PrintToString(readFile("Vestrik.004"));
        }
    }
    EXPECT_GT(stops, 20);
}

}  // namespace
