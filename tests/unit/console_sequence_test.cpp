// The console sequence that CONSEQ.COM runs on DOS gives this screen on the
// simulated machine; the DOSBox test then holds the real video memory
// against the sim's cells.
#include "src/platform/console.h"
#include "tests/shared/console_sequence.h"
#include "tests/unit/fixture.h"
#include "src/platform/system.h"

namespace {

using fixture::captureScreen;
using fixture::ExpectedScreen;

class ConsoleSequenceTest : public fixture::SimTest {};

TEST_F(ConsoleSequenceTest, LeavesTheScreenTheRulesGive) {
    consoleStart(stopForWantOfKeys);
    runConsoleSequence();

    // Three scrolls in all moved every row up by three: rows 1-3 (the first
    // word and the wrapped "ABCDEFG") are gone.
    ExpectedScreen expected(0x1E);
    expected.text(1, 2, "X", 0x1E).text(10, 2, "abc", 0x1E);                   // CR
    expected.text(2, 3, "Y1Z3", 0x1E);                                         // LF, BS
    expected.text(1, 4, "QR", 0x1E);                                           // BS at column 1, BEL
    int column = 1, row = 5;
    for (int c = 0; c < 256; ++c) {
        if (c == 7 || c == 8 || c == 10 || c == 13) continue;
        expected.fill(column, row, 1, static_cast<uint8_t>(c), 0x1E);
        if (++column > 80) {
            column = 1;
            ++row;
        }
    }
    expected.text(1, 10, "blink", 0x9F).text(6, 10, "red", 0xCF).text(9, 10, "green!", 0x42);
    expected.text(1, 12, "Paßwort: »ZUGRIFF«▒", 0x0B);
    expected.text(1, 22, "unten", 0x2B);          // the rest of its row as cleared
    expected.fill(1, 23, 80, '=', 0x5B);          // written over the row the first scroll blanked
    expected.fill(1, 24, 80, ' ', 0x5B);          // blanked by the wrap's scroll
    expected.fill(1, 25, 80, ' ', 0x5B).text(1, 25, "Ende", 0x5B);  // blanked by the line end's
    EXPECT_SCREEN(expected, captureScreen());
    EXPECT_EQ(cursorColumn(), consoleSequenceEndColumn);
    EXPECT_EQ(cursorRow(), consoleSequenceEndRow);
    EXPECT_EQ(sim::beeps(), 1);
}

}  // namespace
