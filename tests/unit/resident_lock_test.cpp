// The lock of the running PC (VLOCK's steps) on the simulated machine: it
// returns only at the right password, logs each lock once, runs the lockout
// without a restart and asks again, and goes on where it stood after a
// run-time error stop.
#include <sys/stat.h>

#include <cstdio>

#include "src/control/resident_lock.h"
#include "tests/unit/fixture.h"

using fixture::readFile;
using fixture::record;
using fixture::writeFile;

namespace {

class ResidentLockTest : public fixture::SimTest {
protected:
    void install(const char* attempts, const char* lockout) {
        writeFile("Vestrik.001", record(fixture::passwordCodeOf("geheim"), 255));
        std::string s;
        for (const char* t : {attempts, "3", "1", "1", "14", "0"}) s += record(t, 2, ' ');
        writeFile("Vestrik.002", s);
        writeFile("Vestrik.003", record(lockout, 2, ' ') + record("00", 2, ' '));
    }
    // One run of the lock, as the platform starts it: true when it returned.
    static bool lock(sim::ProgramEnded& ended, bool begin = true) {
        if (begin) beginResidentLock();
        return sim::runUntilEnd(residentLock, ended);
    }
    static int count(const std::string& haystack, const std::string& needle) {
        int n = 0;
        for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
        return n;
    }
};

TEST_F(ResidentLockTest, AWrongPasswordIsJournalledAndLoggedAndTheRightOneReturns) {
    install("3", "05");
    sim::pushKeys("falsch\rgeheim\r");
    sim::ProgramEnded ended;
    ASSERT_TRUE(lock(ended));
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, "Rechner gesperrt"), 1);
    EXPECT_EQ(count(log, fixture::cp437("Falsches Paßwort")), 1);
    EXPECT_EQ(count(log, fixture::cp437("Richtiges Paßwort")), 1);
    EXPECT_LT(log.find("Rechner gesperrt"), log.find(fixture::cp437("Falsches Paßwort")));
    EXPECT_EQ(count(readFile("Vestrik.004"), "\r\n"), 1);
    EXPECT_EQ(count(log, "Programmstart"), 0);
}

TEST_F(ResidentLockTest, TheAttemptsRunOutIntoTheLockoutAndThePromptComesBack) {
    install("1", "01");
    sim::pushKeys("falsch\rgeheim\r");
    sim::ProgramEnded ended;
    ASSERT_TRUE(lock(ended)) << "no restart, no end: the lock asks again after the countdown";
    EXPECT_GE(sim::elapsedMs(), 59000u);
    EXPECT_EQ(readFile("Vestrik.003"), record("01", 2, ' ') + record("00", 2, ' '));
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, fixture::cp437("Falsches Paßwort")), 1);
    EXPECT_EQ(count(log, "Computer wurde neu gestartet"), 0);
    EXPECT_EQ(count(log, fixture::cp437("Richtiges Paßwort")), 1);
}

TEST_F(ResidentLockTest, AfterAnErrorStopTheLockGoesOnWhereItStood) {
    install("2", "01");
    // The journal cannot be written: the first failure counts, then stops the run.
    ASSERT_EQ(mkdir("Vestrik.004", 0755), 0);
    sim::pushKeys("falsch\r");
    sim::ProgramEnded ended;
    ASSERT_FALSE(lock(ended));
    ASSERT_EQ(rmdir("Vestrik.004"), 0);
    // The platform calls again: Enter after the report, and the one attempt left.
    sim::pushKeys("\rfalsch\rgeheim\r");
    ASSERT_TRUE(lock(ended, false));
    EXPECT_GE(sim::elapsedMs(), 59000u) << "the second failure was the last attempt: the lockout came, not a third try";
    EXPECT_EQ(count(readFile("Vestrik.004"), "\r\n"), 1);
    std::string log = readFile("Logbuch.log");
    EXPECT_EQ(count(log, "Rechner gesperrt"), 1) << "the lock is logged once";
}

}  // namespace
