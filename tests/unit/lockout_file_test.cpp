// The lockout state file Vestrik.003: its two records, the last pair of a
// longer file, a pair cut short, the write over the old file, and the
// message when the file cannot be written.
#include <sys/stat.h>

#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "tests/unit/fixture.h"

using fixture::bytes;
using fixture::captureScreen;
using fixture::ExpectedScreen;
using fixture::readFile;
using fixture::writeFile;

namespace {

std::string textOf(const ShortString<2>& s) { return std::string(reinterpret_cast<const char*>(s.text), s.length); }

void set(ShortString<2>& s, const std::string& text) {
    s.assign(TextView{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size())});
}

LockoutState stateOf(const std::string& duration, const std::string& pending) {
    LockoutState s;
    set(s.lockoutDuration, duration);
    set(s.pendingLockout, pending);
    return s;
}

class LockoutFileTest : public fixture::ConsoleTest {
protected:
    // Reads the file into a state that holds "xy"/"zw" before.
    int read(LockoutState& state) {
        state = stateOf("xy", "zw");
        return run([&] { ReadLockoutState(state); });
    }
};

TEST_F(LockoutFileTest, ReadsThePairOfTheExample) {
    writeFile("Vestrik.003", bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x30}));
    LockoutState s;
    ASSERT_EQ(read(s), -1);
    EXPECT_EQ(textOf(s.lockoutDuration), "05");
    EXPECT_EQ(textOf(s.pendingLockout), "00");
}

TEST_F(LockoutFileTest, RecordsAreReadByTheirLengthByte) {
    struct Case {
        std::string file;
        std::string duration, pending;
    } cases[] = {
        {bytes({0x02, '1', '0', 0x02, '1', '0'}), "10", "10"},
        {bytes({0x00, '9', '9', 0x02, ' ', ' '}), "", "  "},
        {bytes({0x01, '7', 'x', 0x01, '0', '0'}), "7", "0"},  // bytes past the length are ignored
        {bytes({0x02, 0x84, 'B', 0x02, '0', '1'}), "\x84" "B", "01"},
        // A length byte above 2 holds no two-character text: it reads as "??".
        {bytes({0x03, '0', '0', 0xFF, '0', '5'}), "??", "??"},
    };
    for (const Case& c : cases) {
        writeFile("Vestrik.003", c.file);
        LockoutState s;
        ASSERT_EQ(read(s), -1);
        EXPECT_EQ(textOf(s.lockoutDuration), c.duration);
        EXPECT_EQ(textOf(s.pendingLockout), c.pending);
    }
}

TEST_F(LockoutFileTest, FourRecordsGiveTheSecondPairAndTheNextWriteLeavesSixBytes) {
    writeFile("Vestrik.003", bytes({0x02, '0', '5', 0x02, '0', '0', 0x02, '1', '2', 0x02, '1', '2'}));
    LockoutState s;
    ASSERT_EQ(read(s), -1);
    EXPECT_EQ(textOf(s.lockoutDuration), "12");
    EXPECT_EQ(textOf(s.pendingLockout), "12");
    set(s.pendingLockout, "00");
    ASSERT_EQ(run([&] { WriteLockoutState(s); }), -1);
    EXPECT_EQ(readFile("Vestrik.003"), bytes({0x02, '1', '2', 0x02, '0', '0'}));
}

TEST_F(LockoutFileTest, APairCutShortStopsTheRunWithError100) {
    const std::string cutShort[] = {
        bytes({0x02, '0', '5', 0x02, '0', '0', 0x02, '0', '7'}),  // three records
        bytes({0x02, '0', '5', 0x02}),                            // the second record cut short
        bytes({0x02, '0', '5', 0x02, '0', '0', 0x02}),            // a third record cut short
        bytes({0x02}),
    };
    for (const std::string& file : cutShort) {
        writeFile("Vestrik.003", file);
        LockoutState s;
        EXPECT_EQ(read(s), 100) << file.size() << " bytes";
        EXPECT_EQ(readFile("Vestrik.003"), file);  // a reader never changes the file
    }
}

// A file of 100 MB: its last pair is read at once, and one cut short at
// the end stops with 100 as in a small file.
TEST_F(LockoutFileTest, AHugeFileGivesItsLastPair) {
    const uint64_t mb100 = 100ull * 1024 * 1024;
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.003", mb100 / 6 * 6, bytes({0x02, '0', '5', 0x02, '0', '1'})));
    LockoutState s;
    ASSERT_EQ(read(s), -1);
    EXPECT_EQ(textOf(s.lockoutDuration), "05");
    EXPECT_EQ(textOf(s.pendingLockout), "01");
    ASSERT_TRUE(fixture::writeHugeFile("Vestrik.003", mb100 / 6 * 6 + 3, bytes({0x02, '0', '5'})));
    EXPECT_EQ(read(s), 100);
}

TEST_F(LockoutFileTest, WithoutARecordNothingReplacesTheValuesHeldBefore) {
    writeFile("Vestrik.003", "");
    LockoutState s;
    ASSERT_EQ(read(s), -1);
    EXPECT_EQ(textOf(s.lockoutDuration), "xy");
    EXPECT_EQ(textOf(s.pendingLockout), "zw");

}

TEST_F(LockoutFileTest, AFileThatCannotBeOpenedStopsTheRunWithTheError) {
    LockoutState s;
    ::unlink("Vestrik.003");
    EXPECT_EQ(read(s), 2);  // for instance found only along PATH at the check
    ASSERT_EQ(mkdir("Vestrik.003", 0755), 0);
    EXPECT_EQ(read(s), 5);
    ::rmdir("Vestrik.003");
}

TEST_F(LockoutFileTest, WritesTwoRecordsWithZeroPastTheLength) {
    struct Case {
        std::string duration, pending;
        std::string file;
    } cases[] = {
        {"05", "00", bytes({0x02, 0x30, 0x35, 0x02, 0x30, 0x30})},
        {"99", "99", bytes({0x02, '9', '9', 0x02, '9', '9'})},
        {"", "  ", bytes({0x00, 0x00, 0x00, 0x02, ' ', ' '})},
        {"5", "00", bytes({0x01, '5', 0x00, 0x02, '0', '0'})},
    };
    for (const Case& c : cases) {
        // Over an old file longer and shorter than the pair, and over none.
        const char* before[] = {"\x02" "11" "\x02" "11" "\x02" "22" "\x02" "22" "\x02" "33" "\x02" "33", "", nullptr};
        for (const char* old : before) {
            if (old) writeFile("Vestrik.003", old);
            else ::unlink("Vestrik.003");
            LockoutState s = stateOf(c.duration, c.pending);
            ASSERT_EQ(run([&] { WriteLockoutState(s); }), -1);
            EXPECT_EQ(readFile("Vestrik.003"), c.file) << "over " << (old ? std::to_string(strlen(old)) : "no") << " bytes";
        }
    }
}

TEST_F(LockoutFileTest, AFileThatCannotBeWrittenShowsTheMessageAndWaitsForEnter) {
    const std::string old = bytes({0x02, '0', '5', 0x02, '0', '0'});
    writeFile("Vestrik.003", old);
    fileFaults::makeReadOnly("Vestrik.003");

    // As after a wipe: black on black, cursor at (1,14).
    setForeground(0);
    setBackground(0);
    clearScreen();
    moveCursor(1, 14);
    sim::pushKeys("ab\r");
    LockoutState s = stateOf("05", "05");
    ASSERT_EQ(run([&] { WriteLockoutState(s); }), -1);  // the caller goes on

    EXPECT_EQ(readFile("Vestrik.003"), old);  // the file keeps what it held
    EXPECT_EQ(sim::keysLeft(), 0u);
    // Readable on the black the wipe left; typed keys echo on the next row,
    // and Enter leaves the cursor below them.
    ExpectedScreen e(0x00);
    e.text(1, 14, "Fehler beim Erzeugen der Datei.", 0x07).text(1, 15, "ab", 0x07);
    EXPECT_SCREEN(e, captureScreen());
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 16);
    EXPECT_EQ(currentAttribute(), 0x00);  // the colours are given back

    // Without an Enter the wait does not end.
    sim::ProgramEnded ended{};
    EXPECT_FALSE(sim::runUntilEnd([&] { WriteLockoutState(s); }, ended));
    EXPECT_EQ(ended.ending, sim::Ending::KeysExhausted);
}

TEST_F(LockoutFileTest, TheMessageKeepsBlinkAndColoursOfTheMoment) {
    mkdir("Vestrik.003", 0755);  // a directory cannot be opened as the file
    setBackground(4);
    setForeground(15 + 128);
    sim::pushKeys("\r");
    LockoutState s = stateOf("05", "00");
    ASSERT_EQ(run([&] { WriteLockoutState(s); }), -1);
    EXPECT_EQ(sim::rowText(1).substr(0, 31), "Fehler beim Erzeugen der Datei.");
    EXPECT_EQ(currentAttribute(), 0xCF);
}

}  // namespace
