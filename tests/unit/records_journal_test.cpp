// The attempt journal Vestrik.004, byte for byte.
#include <cstdio>
#include <string>

#include "tests/sim_runner/simulated_run.h"
#include "src/records/records.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::readFile;

const char journalName[] = "Vestrik.004";

class Journal : public fixture::SimTest {};

// One entry per clock reading: the hour padded to two characters, the
// minute with a leading zero, day and month without, five spaces, CR LF.
TEST_F(Journal, EntryForEachClockReading) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* entry;
    };
    const Case cases[] = {
        {1996, 3, 4, 8, 5, 0, " Montag der 4.3.1996 um  8:05 Uhr     \r\n"},
        {1996, 6, 5, 0, 30, 59, " Mittwoch der 5.6.1996 um  0:30 Uhr     \r\n"},
        {1996, 11, 12, 23, 59, 59, " Dienstag der 12.11.1996 um 23:59 Uhr     \r\n"},
        {2000, 1, 1, 12, 7, 0, " Samstag der 1.1.2000 um 12:07 Uhr     \r\n"},
        {2026, 12, 31, 10, 0, 0, " Donnerstag der 31.12.2026 um 10:00 Uhr     \r\n"},
        {1996, 6, 2, 9, 9, 0, " Sonntag der 2.6.1996 um  9:09 Uhr     \r\n"},
        {1996, 6, 7, 19, 1, 0, " Freitag der 7.6.1996 um 19:01 Uhr     \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::remove(journalName);
        sim::setClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
        AppendJournalEntry();
        EXPECT_EQ(readFile(journalName), c.entry);
    }
}

// The simulated clock moves on by 10 ms at every time reading: from 10 ms
// before midnight the date is read on the old day and the time on the new
// one. The entry carries the new day with its time, never the old day.
TEST_F(Journal, AnEntryAtMidnightCarriesTheDayOfItsTime) {
    struct Case {
        int year, month, day, hundredths;
        const char* entry;
    };
    const Case cases[] = {
        {1996, 6, 5, 99, " Donnerstag der 6.6.1996 um  0:00 Uhr     \r\n"},
        {1996, 12, 31, 99, " Mittwoch der 1.1.1997 um  0:00 Uhr     \r\n"},
        {1996, 2, 28, 99, " Donnerstag der 29.2.1996 um  0:00 Uhr     \r\n"},
        {1996, 6, 5, 98, " Mittwoch der 5.6.1996 um 23:59 Uhr     \r\n"},  // still the old day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::remove(journalName);
        sim::setClock(c.year, c.month, c.day, 23, 59, 59, c.hundredths);
        AppendJournalEntry();
        EXPECT_EQ(readFile(journalName), c.entry);
    }
}

TEST_F(Journal, EntriesFollowEachOtherInOrder) {
    const std::string earlier = " Montag der 4.3.1996 um  8:05 Uhr     \r\n";
    fixture::writeFile(journalName, earlier);
    sim::setClock(1996, 3, 4, 8, 6, 0);
    AppendJournalEntry();
    sim::setClock(1996, 3, 4, 8, 7, 0);
    AppendJournalEntry();
    EXPECT_EQ(readFile(journalName), earlier +
                                         " Montag der 4.3.1996 um  8:06 Uhr     \r\n"
                                         " Montag der 4.3.1996 um  8:07 Uhr     \r\n");
}

// Three failures on a journal with one or two characters 26 in it. A mark
// that no line end follows, among the last 128 bytes, is an end-of-file mark:
// it and what follows it are replaced by the entries. A mark that a complete
// line follows is kept with that line, so that no append takes away what an
// earlier one wrote.
TEST_F(Journal, ThreeEntriesAfterOneOrTwoMarksAllStay) {
    const std::string e0 = " Montag der 4.3.1996 um  8:05 Uhr     \r\n";
    const std::string entry = " Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n";
    const std::string three = entry + entry + entry;
    const std::string A(100, 'A'), B(50, 'B'), C(100, 'C');
    struct Case {
        const char* what;
        std::string before;
        std::string kept;  // what the entries follow
    };
    const Case cases[] = {
        {"no mark", e0, e0},
        {"a mark at the end", e0 + "\x1A", e0},
        {"a mark and an open line after it", e0 + "\x1A" + "left over", e0},
        {"a mark and a complete line after it", e0 + "\x1A" + "left over\r\n", e0 + "\x1A" + "left over\r\n"},
        {"a mark out of reach", A + "\x1A" + std::string(150, 'B'), A + "\x1A" + std::string(150, 'B')},
        {"two marks in the last line", e0 + "x\x1A" + "y\x1A" + "z", e0 + "x"},
        {"two marks with a complete line between", e0 + "\x1A" + "line\r\nx\x1A" + "y",
         e0 + "\x1A" + "line\r\nx"},
        {"two marks in one long line", A + "\x1A" + B + "\x1A" + C, A + "\x1A" + B},
        {"two marks, the first out of reach", A + "\x1A" + std::string(200, 'B') + "\x1A" + "C",
         A + "\x1A" + std::string(200, 'B')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::writeFile(journalName, c.before);
        for (int i = 0; i < 3; ++i) AppendJournalEntry();
        EXPECT_EQ(readFile(journalName), c.kept + three);
    }
}

}  // namespace
