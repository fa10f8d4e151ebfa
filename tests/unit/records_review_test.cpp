// The review of the attempt journal after a correct password: what is shown,
// whether it waits for Enter, and what becomes of the journal.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "src/config/config.h"
#include "src/platform/console.h"
#include "tests/sim_runner/simulated_run.h"
#include "src/records/records.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::ExpectedScreen;
using fixture::readFile;

const char journalName[] = "Vestrik.004";
const char logName[] = "Logbuch.log";
const std::string crlf = "\r\n";
const std::string notice = "Keine Eintragungen im Logbuch.";

// A journal line as the attempt journal writes it, minute by minute.
std::string entry(int n) {
    char line[64];
    std::snprintf(line, sizeof line, " Montag der 4.3.1996 um %2d:%02d Uhr     ", 8 + n / 60, n % 60);
    return line;
}

std::string journalOf(int first, int last) {
    std::string j;
    for (int n = first; n <= last; ++n) j += entry(n) + crlf;
    return j;
}

// The blue two-row header over whatever the listing left in rows 1 and 2.
void addHeader(ExpectedScreen& s, const std::string& dateLine) {
    s.fill(2, 1, 78, ' ', 0x11).text(26, 1, "Vestrik 3.40 Logbuch", 0x1E);
    s.fill(2, 2, 78, ' ', 0x11).text(21, 2, dateLine, 0x1A);
}

void addNotice(ExpectedScreen& s) { s.fill(1, 12, 25, ' ', 0x0F).text(26, 12, notice, 0x0F); }

class Review : public fixture::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        freshMachine();
    }

    // A new run on the same files: blank screen, no keys, cleared state,
    // and the observer that keeps the screen at a key read.
    void freshMachine() {
        sim::reset();
        consoleStart(stopForWantOfKeys);
        clearRecordsState();
        sim::setObserver([this](sim::Event e, uint32_t) {
            if (e != sim::Event::KeyRead) return;
            if (++keyReads == snapshotAtKey) {
                snapshot = fixture::captureScreen();
                snapped = true;
            }
        });
    }

    // GrantAccess with this journalReview and these keys; the screen is
    // kept as it stood when key number `atKey` was read.
    sim::ProgramEnded grant(const char* review, const std::string& keys, int atKey = 1) {
        settings.journalReview.assign(
            TextView{reinterpret_cast<const uint8_t*>(review), static_cast<uint16_t>(std::strlen(review))});
        sim::pushKeys(keys);
        snapshotAtKey = atKey;
        keyReads = 0;
        snapped = false;
        sim::ProgramEnded ended{sim::Ending::Exit, -1};
        EXPECT_FALSE(sim::runUntilEnd([] { GrantAccess(); }, ended)) << "GrantAccess returned";
        return ended;
    }

    // The end of every run that gets there: light grey on black, cleared.
    void expectClearedScreen() {
        EXPECT_SCREEN(ExpectedScreen(0x07), fixture::captureScreen());
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 1);
        EXPECT_EQ(currentAttribute(), 0x07);
    }

    fixture::Screen snapshot{};
    bool snapped = false;
    int keyReads = 0;
    int snapshotAtKey = 1;
};

enum class JournalBefore { Entries, Empty, Missing };
enum class JournalAfter { Unchanged, Emptied, Missing };

// Every journalReview value against every kind of journal.
TEST_F(Review, WhatEachSettingDoesWithEachJournal) {
    struct Case {
        const char* review;
        JournalBefore before;
        bool waits, header, notice;
        JournalAfter after;
    };
    using B = JournalBefore;
    using A = JournalAfter;
    const Case cases[] = {
        {"3", B::Entries, false, false, false, A::Unchanged},
        {"3", B::Empty, false, false, false, A::Unchanged},
        {"3", B::Missing, false, false, false, A::Missing},
        {"2", B::Entries, true, true, false, A::Emptied},
        {"2", B::Empty, false, false, false, A::Unchanged},
        {"2", B::Missing, false, false, false, A::Missing},
        {"1", B::Entries, true, true, false, A::Emptied},
        {"1", B::Empty, true, true, true, A::Emptied},
        {"1", B::Missing, true, false, true, A::Emptied},
        {"", B::Missing, true, false, true, A::Emptied},
        {"3 ", B::Entries, true, true, false, A::Emptied},
        {"02", B::Empty, true, true, true, A::Emptied},
    };
    const std::string entries = journalOf(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("journalReview \"") + c.review + "\", journal " +
                     (c.before == B::Entries ? "with entries" : c.before == B::Empty ? "empty" : "missing"));
        std::remove(journalName);
        std::remove(logName);
        freshMachine();
        if (c.before == B::Entries) fixture::writeFile(journalName, entries);
        if (c.before == B::Empty) fixture::writeFile(journalName, "");

        sim::ProgramEnded ended = grant(c.review, "\r");
        EXPECT_EQ(ended.ending, sim::Ending::Exit);
        EXPECT_EQ(ended.code, 0);
        EXPECT_EQ(sim::keysLeft(), c.waits ? 0u : 1u) << "a wait for Enter reads the key";
        EXPECT_EQ(snapped, c.waits);
        if (snapped) {
            EXPECT_EQ(fixture::cp437("Vestrik 3.40 Logbuch") == std::string(reinterpret_cast<char*>(&snapshot.ch[0][25]), 20),
                      c.header);
            EXPECT_EQ(fixture::cp437(notice) == std::string(reinterpret_cast<char*>(&snapshot.ch[11][25]), 30), c.notice);
        }
        expectClearedScreen();
        switch (c.after) {
        case A::Unchanged:
            EXPECT_EQ(readFile(journalName), c.before == B::Entries ? entries : "");
            break;
        case A::Emptied:
            EXPECT_TRUE(fixture::exists(journalName));
            EXPECT_EQ(std::filesystem::file_size(journalName), 0u);
            break;
        case A::Missing: EXPECT_FALSE(fixture::exists(journalName)); break;
        }
        // The login is in the audit log in every case.
        std::string log = readFile(logName);
        EXPECT_NE(log.find("Richtiges Pa\xE1wort  \r\n"), std::string::npos);
    }
}

// Three entries under the header; the screen was cleared in the prompt's
// colour (yellow on black), the listing is light grey; what is typed while
// waiting appears in row 3.
TEST_F(Review, ScreenWithEntries) {
    fixture::writeFile(journalName, journalOf(1, 3));
    setForeground(14);
    setBackground(0);
    sim::setClock(1996, 11, 12, 17, 41, 0);
    sim::ProgramEnded ended = grant("2", "ab\r", 3);
    EXPECT_EQ(ended.code, 0);
    ASSERT_TRUE(snapped);

    ExpectedScreen s(0x0E);
    // The oldest line was written over the row the prompt's colour blanked;
    // each later row came up blank in light grey.
    s.text(1, 22, entry(1), 0x07);
    s.fill(1, 23, 80, ' ', 0x07).text(1, 23, entry(2), 0x07);
    s.fill(1, 24, 80, ' ', 0x07).text(1, 24, entry(3), 0x07);
    s.fill(1, 25, 80, ' ', 0x07);
    addHeader(s, "Es ist Dienstag der 12.11.1996 - 17:41 Uhr");
    s.text(1, 3, "ab", 0x07);
    EXPECT_SCREEN(s, snapshot);
}

TEST_F(Review, NoticeAloneForAMissingJournal) {
    sim::ProgramEnded ended = grant("1", "z\r", 2);
    EXPECT_EQ(ended.code, 0);
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    addNotice(s);
    s.text(1, 13, "z", 0x0F);  // typed while waiting, below the notice
    EXPECT_SCREEN(s, snapshot);
    EXPECT_EQ(readFile(journalName), "");
}

TEST_F(Review, HeaderAndNoticeForAnEmptyJournal) {
    fixture::writeFile(journalName, "");
    sim::setClock(2000, 1, 1, 0, 7, 0);
    grant("1", "\r");
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    addHeader(s, "Es ist Samstag der 1.1.2000 - 0:07 Uhr");
    addNotice(s);
    EXPECT_SCREEN(s, snapshot);
}

// 22 entries fill rows 3 to 24; of 30 the oldest lie under the header or
// have scrolled off the top.
TEST_F(Review, OnlyTheNewest22EntriesStayVisible) {
    for (int count : {22, 30}) {
        SCOPED_TRACE(count);
        freshMachine();
        fixture::writeFile(journalName, journalOf(1, count));
        grant("1", "\r");
        ASSERT_TRUE(snapped);
        ExpectedScreen s(0x07);
        for (int n = 1; n <= count; ++n) {
            int row = 24 - (count - n);
            if (row >= 1) s.text(1, row, entry(n), 0x07);
        }
        addHeader(s, "Es ist Mittwoch der 5.6.1996 - 8:05 Uhr");
        EXPECT_SCREEN(s, snapshot);
    }
}

// A line of more than 70 characters shows its first 70; the rest of it is
// skipped, not listed as a line of its own.
TEST_F(Review, LongLineShowsItsFirst70Characters) {
    std::string longLine;
    for (int i = 0; i < 10; ++i) longLine += "0123456789";
    fixture::writeFile(journalName, longLine + crlf + " kurz" + crlf);
    grant("1", "\r");
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    s.text(1, 23, longLine.substr(0, 70), 0x07);
    s.text(1, 24, " kurz", 0x07);
    addHeader(s, "Es ist Mittwoch der 5.6.1996 - 8:05 Uhr");
    EXPECT_SCREEN(s, snapshot);
}

// An empty last line counts as no entries although the lines before it
// were listed: "2" ends at once and keeps the journal; "1" writes the notice
// over row 12 and empties the journal after Enter.
TEST_F(Review, EmptyLastLineCountsAsNoEntries) {
    const std::string journal = journalOf(1, 14) + crlf;

    fixture::writeFile(journalName, journal);
    grant("2", "\r");
    EXPECT_FALSE(snapped);
    EXPECT_EQ(sim::keysLeft(), 1u);
    EXPECT_EQ(readFile(journalName), journal);

    freshMachine();
    grant("1", "\r");
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    for (int n = 1; n <= 14; ++n) s.text(1, 9 + n, entry(n), 0x07);
    addHeader(s, "Es ist Mittwoch der 5.6.1996 - 8:05 Uhr");
    addNotice(s);
    EXPECT_SCREEN(s, snapshot);
    EXPECT_EQ(readFile(journalName), "");
}

// The header's time is read before the audit entry, which reads the clock
// again (each reading of the simulated clock takes 10 ms).
TEST_F(Review, HeaderShowsTheTimeReadBeforeTheAuditEntry) {
    fixture::writeFile(journalName, journalOf(1, 1));
    sim::setClock(1996, 6, 5, 8, 59, 59, 98);
    grant("1", "\r");
    ASSERT_TRUE(snapped);
    std::string row2(reinterpret_cast<char*>(snapshot.ch[1]), 80);
    EXPECT_EQ(row2.substr(20, 39), "Es ist Mittwoch der 5.6.1996 - 8:59 Uhr");
    std::string log = readFile(logName);
    EXPECT_NE(log.find(std::string(24, ' ') + "Mittwoch der 5.6.1996 um 9:00 Uhr\r\n"), std::string::npos) << log;
}

// Without Enter the journal stays as it is; the login is already logged.
TEST_F(Review, JournalIsKeptUntilEnter) {
    const std::string journal = journalOf(1, 2);
    fixture::writeFile(journalName, journal);
    sim::ProgramEnded ended = grant("1", "abc");
    EXPECT_EQ(ended.ending, sim::Ending::KeysExhausted);
    EXPECT_EQ(readFile(journalName), journal);
    EXPECT_NE(readFile(logName).find("Richtiges Pa\xE1wort"), std::string::npos);
}

// A journal that cannot be emptied stops the run after Enter with the
// error, and keeps its entries.
TEST_F(Review, UnwritableJournalStopsAfterEnter) {
    const std::string journal = journalOf(1, 2);
    fixture::writeFile(journalName, journal);
    fileFaults::makeReadOnly(journalName);
    sim::ProgramEnded ended = grant("1", "\r");
    EXPECT_TRUE(snapped);
    EXPECT_EQ(sim::keysLeft(), 0u);
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 5);
    EXPECT_EQ(readFile(journalName), journal);
}

// A journal that cannot be opened counts as missing: no header. With "1"
// the notice shows, and recreating it after Enter fails.
TEST_F(Review, JournalThatIsADirectory) {
    ASSERT_TRUE(std::filesystem::create_directory(journalName));
    sim::ProgramEnded ended = grant("2", "\r");
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(sim::keysLeft(), 1u);

    freshMachine();
    ended = grant("1", "\r");
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    addNotice(s);
    EXPECT_SCREEN(s, snapshot);
    EXPECT_EQ(ended.ending, sim::Ending::Exit);
    EXPECT_EQ(ended.code, 5);
    EXPECT_TRUE(std::filesystem::is_directory(journalName));
}

TEST_F(Review, ThousandsOfEntries) {
    std::string journal;
    char line[32];
    for (int n = 1; n <= 5000; ++n) {
        std::snprintf(line, sizeof line, " Zeile %04d", n);
        journal += line + crlf;
    }
    fixture::writeFile(journalName, journal);
    sim::ProgramEnded ended = grant("1", "\r");
    EXPECT_EQ(ended.code, 0);
    ASSERT_TRUE(snapped);
    for (int row = 3; row <= 24; ++row) {
        std::snprintf(line, sizeof line, " Zeile %04d", 5000 - (24 - row));
        std::string shown(reinterpret_cast<char*>(snapshot.ch[row - 1]), 80);
        EXPECT_EQ(shown, std::string(line) + std::string(80 - std::strlen(line), ' ')) << "row " << row;
    }
    EXPECT_EQ(readFile(journalName), "");
}

// The screen was cleared in the prompt's colour, yellow on black: only the
// row the first line is written on came up in it, every later row came up
// light grey with the line end before it. Once 24 lines follow the first,
// no cell of the prompt's colour is left, not even in columns 1 and 80
// beside the header.
TEST_F(Review, RowsOfALongListingComeUpLightGrey) {
    for (int count : {23, 24, 25, 26, 40, 1000}) {
        SCOPED_TRACE(count);
        std::remove(journalName);
        freshMachine();
        fixture::writeFile(journalName, journalOf(1, count));
        setForeground(14);
        setBackground(0);
        grant("1", "\r");
        ASSERT_TRUE(snapped);
        ExpectedScreen s(0x0E);
        for (int n = 1; n <= count; ++n) {
            int row = 24 - (count - n);
            if (row < 1) continue;
            if (n > 1) s.fill(1, row, 80, ' ', 0x07);
            s.text(1, row, entry(n), 0x07);
        }
        s.fill(1, 25, 80, ' ', 0x07);
        addHeader(s, "Es ist Mittwoch der 5.6.1996 - 8:05 Uhr");
        EXPECT_SCREEN(s, snapshot);
    }
}

// A bell rings over the 24 lines listed before its line, however many
// lines came before them, and takes no cell; the listing goes on after it.
TEST_F(Review, ABellAfterManyLinesRingsOverTheLast24) {
    fixture::writeFile(journalName, journalOf(1, 29) + " Ton\x07" "ende" + crlf + journalOf(31, 40));
    std::vector<fixture::Screen> atBeeps;
    sim::setObserver([this, &atBeeps](sim::Event e, uint32_t) {
        if (e == sim::Event::Beep) atBeeps.push_back(fixture::captureScreen());
        if (e == sim::Event::KeyRead && ++keyReads == 1) {
            snapshot = fixture::captureScreen();
            snapped = true;
        }
    });
    setForeground(14);
    setBackground(0);
    grant("1", "\r");
    ASSERT_EQ(atBeeps.size(), 1u);
    ExpectedScreen beep(0x07);
    for (int n = 6; n <= 29; ++n) beep.text(1, n - 5, entry(n), 0x07);
    beep.text(1, 25, " Ton", 0x07);
    EXPECT_SCREEN(beep, atBeeps[0]);
    ASSERT_TRUE(snapped);
    ExpectedScreen s(0x07);
    for (int n = 17; n <= 40; ++n) s.text(1, n - 16, n == 30 ? std::string(" Tonende") : entry(n), 0x07);
    addHeader(s, "Es ist Mittwoch der 5.6.1996 - 8:05 Uhr");
    EXPECT_SCREEN(s, snapshot);
}

// The lines of a journal as the listing reads them: the data end at the
// first character 26, a line ends at CR LF, LF or a lone CR, the last one
// may lack its end, and each is cut to 70 characters.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::string data = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        std::string line;
        while (pos < data.size()) {
            char c = data[pos++];
            if (c == '\n') break;
            if (c == '\r') {
                if (pos < data.size() && data[pos] == '\n') ++pos;
                break;
            }
            if (line.size() < 70) line.push_back(c);
        }
        lines.push_back(line);
    }
    return lines;
}

bool sameScreen(const fixture::Screen& a, const fixture::Screen& b, bool besideTheHeader) {
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            if (besideTheHeader && row < 2 && column > 0 && column < 79) continue;
            if (a.ch[row][column] != b.ch[row][column] || a.attr[row][column] != b.attr[row][column]) return false;
        }
    return true;
}

// What the review shows of any journal is what the listing shows when it
// draws every line in turn on the bottom row: the screen at each bell, and
// the screen under the header. Journals of random lines: short and long
// (past the 4 KiB the review reads at a time), with control codes and
// bells or without, every kind of line end, marks, after a prompt in any
// colours.
TEST_F(Review, ShowsWhatDrawingEveryLineShows) {
    std::mt19937 random(20261223);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string letters = "abcdefghij klmnop qrstu 012345";
    const std::string controls("\x08\x09\x00\xff\x1b\x0c", 6);
    for (int journalNumber = 0; journalNumber < 300; ++journalNumber) {
        std::string journal;
        int lineCount = below(4) == 0 ? below(300) : below(60);
        bool bells = below(4) == 0, withControls = below(3) == 0;
        for (int i = 0; i < lineCount; ++i) {
            int length = below(12) == 0 ? below(5000) : below(90);
            for (int k = 0; k < length; ++k) {
                journal += withControls && below(40) == 0 ? controls[below(6)] : letters[below(30)];
                if (bells && below(300) == 0) journal += '\x07';
            }
            const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\n\x1A"};
            journal += ends[below(i + 1 == lineCount ? 5 : 6)];
        }
        if (below(3) == 0) journal += "ohne Zeilenende";
        uint8_t foreground = static_cast<uint8_t>(1 + below(15)), background = static_cast<uint8_t>(below(8));
        SCOPED_TRACE(testing::Message() << "journal " << journalNumber << ", " << journal.size() << " bytes, colours "
                                        << int(foreground) << " on " << int(background));

        // Every line drawn.
        std::vector<std::string> lines = linesOf(journal);
        std::vector<fixture::Screen> expected;
        freshMachine();
        sim::setObserver([&expected](sim::Event e, uint32_t) {
            if (e == sim::Event::Beep) expected.push_back(fixture::captureScreen());
        });
        setForeground(foreground);
        setBackground(background);
        clearScreen();
        moveCursor(1, 25);
        writeLine(TextView{reinterpret_cast<const uint8_t*>(std::string(70, ' ').data()), 70});
        setForeground(7);
        setBackground(0);
        for (const std::string& line : lines) {
            moveCursor(1, 25);
            writeLine(TextView{reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint16_t>(line.size())});
        }
        presentScreen();
        expected.push_back(fixture::captureScreen());

        // The review.
        std::remove(journalName);
        std::remove(logName);
        freshMachine();
        fixture::writeFile(journalName, journal);
        std::vector<fixture::Screen> shown;
        sim::setObserver([this, &shown](sim::Event e, uint32_t) {
            if (e == sim::Event::Beep) shown.push_back(fixture::captureScreen());
            if (e == sim::Event::KeyRead && ++keyReads == 1) shown.push_back(fixture::captureScreen());
        });
        setForeground(foreground);
        setBackground(background);
        grant("1", "\r");
        ASSERT_EQ(shown.size(), expected.size()) << "bells and the wait for Enter";
        bool entries = !lines.empty() && !lines.back().empty();
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            EXPECT_TRUE(sameScreen(shown[i], expected[i], false)) << "at bell " << i + 1;
        // Without entries the notice stands over row 12 (another test).
        if (entries) {
            EXPECT_TRUE(sameScreen(shown.back(), expected.back(), true)) << "under the header";
        }
    }
}

// The line buffer is program-wide; clearing the records' state empties it,
// so an earlier review's last line does not count as an entry.
TEST_F(Review, ClearedStateForgetsTheLastLine) {
    fixture::writeFile(journalName, journalOf(1, 1));
    grant("2", "\r");
    ASSERT_TRUE(snapped);
    std::remove(journalName);
    freshMachine();
    grant("2", "\r");
    EXPECT_FALSE(snapped);
    EXPECT_EQ(sim::keysLeft(), 1u);
    EXPECT_FALSE(fixture::exists(journalName));
}

}  // namespace
