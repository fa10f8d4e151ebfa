// The console semantics: cursor, wrap, scroll, control characters, colours.
#include "src/platform/console.h"
#include "tests/unit/fixture.h"

using fixture::captureScreen;
using fixture::ExpectedScreen;

namespace {

using ConsoleTest = fixture::ConsoleTest;

TEST_F(ConsoleTest, StartsWithTheAttributeUnderTheCursorWithoutBlink) {
    uint16_t cells[80 * 25];
    for (auto& c : cells) c = ' ' | (0x07 << 8);
    cells[3 * 80 + 10] = 'x' | (0x9E << 8);  // blinking yellow on blue at (11,4)
    sim::setInitialScreen(cells, 10, 3);
    consoleStart();
    EXPECT_EQ(currentAttribute(), 0x1E);
    EXPECT_EQ(cursorColumn(), 11);
    EXPECT_EQ(cursorRow(), 4);
    EXPECT_EQ(sim::charAt(11, 4), 'x');  // the screen is taken over as it was
}

TEST_F(ConsoleTest, ColoursFollowTheAttributeRules) {
    struct Case {
        int fg, bg;
        uint8_t attribute;
    } cases[] = {
        {15, 0, 0x0F}, {15 + 128, 0, 0x8F}, {7, 12, 0x47}, {14, 1, 0x1E}, {143, 4, 0xCF}, {0, 9, 0x10},
    };
    for (const Case& c : cases) {
        setForeground(7);
        setBackground(0);
        setForeground(static_cast<uint8_t>(c.fg));
        setBackground(static_cast<uint8_t>(c.bg));
        EXPECT_EQ(currentAttribute(), c.attribute) << c.fg << "/" << c.bg;
    }
    // The background leaves blink alone, and a foreground of 15 clears it.
    setForeground(143);
    setBackground(2);
    EXPECT_EQ(currentAttribute(), 0xAF);
    setForeground(15);
    EXPECT_EQ(currentAttribute(), 0x2F);
}

TEST_F(ConsoleTest, WritesWrapAfterColumn80AndScrollAtRow25InTheCurrentColour) {
    setForeground(14);
    setBackground(1);
    clearScreen();
    moveCursor(78, 1);
    write(TEXT("abcd"));
    EXPECT_EQ(cursorColumn(), 2);  // a, b, c in columns 78-80, d on the next row
    EXPECT_EQ(cursorRow(), 2);
    setBackground(4);
    moveCursor(1, 25);
    writeLine(TEXT("last"));
    ExpectedScreen expected(0x1E);
    // After the scroll: row 1 holds what was row 2, row 24 the "last" line,
    // row 25 is blank in the colour current when it scrolled.
    expected.text(1, 1, "d", 0x1E);
    expected.text(1, 24, "last", 0x4E);
    expected.fill(1, 25, 80, ' ', 0x4E);
    EXPECT_SCREEN(expected, captureScreen());
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ConsoleTest, EightyCharactersAndALineEndOnRow25ScrollTwice) {
    clearScreen();
    moveCursor(1, 1);
    write(TEXT("top"));
    moveCursor(1, 25);
    for (int i = 0; i < 80; ++i) writeChar('x');
    writeLine();
    ExpectedScreen expected(0x07);
    expected.fill(1, 23, 80, 'x', 0x07);
    EXPECT_SCREEN(expected, captureScreen());
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorWithoutErasing) {
    clearScreen();
    moveCursor(5, 3);
    write(TEXT("abc\x08\x08Z"));         // BS twice: back onto 'b'
    EXPECT_EQ(sim::rowBytes(3).substr(4, 3), "aZc");
    write(TEXT("\rQ"));                  // CR to column 1
    EXPECT_EQ(sim::charAt(1, 3), 'Q');
    write(TEXT("\n"));                   // LF: one row down, same column
    EXPECT_EQ(cursorColumn(), 2);
    EXPECT_EQ(cursorRow(), 4);
    moveCursor(1, 6);
    writeChar(8);                        // not past column 1
    EXPECT_EQ(cursorColumn(), 1);
    writeChar(7);
    EXPECT_EQ(sim::beeps(), 1);
    EXPECT_EQ(sim::charAt(1, 6), ' ');   // the bell draws nothing
    writeChar(0);                        // 0 is drawn, as an empty cell
    EXPECT_EQ(sim::charAt(1, 6), 0);
    EXPECT_EQ(cursorColumn(), 2);
}

TEST_F(ConsoleTest, PositionsOutsideTheScreenAreIgnored) {
    clearScreen();
    write(TEXT("ab"));
    const int bad[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}};
    for (auto& p : bad) {
        moveCursor(p[0], p[1]);
        EXPECT_EQ(cursorColumn(), 3);
        EXPECT_EQ(cursorRow(), 1);
    }
    moveCursor(80, 25);
    EXPECT_EQ(cursorColumn(), 80);
    EXPECT_EQ(cursorRow(), 25);
}

TEST_F(ConsoleTest, NumbersHaveNoLeadingZerosOrSpaces) {
    clearScreen();
    writeNumber(0);
    writeChar(',');
    writeNumber(98);
    writeChar(',');
    writeNumber(4294967295u);
    EXPECT_EQ(sim::rowBytes(1).substr(0, 15), "0,98,4294967295");
}

TEST_F(ConsoleTest, WaitForEnterEchoesKeepsAtMost126AndErasesWithBackspace) {
    clearScreen();
    moveCursor(1, 3);
    sim::pushKeys("ab");
    sim::pushKey(8);
    sim::pushKeys("c");
    sim::pushKey(0);     // an extended key (F1): no character
    sim::pushKey(59);
    sim::pushKey(13);
    waitForEnter();
    EXPECT_EQ(sim::rowBytes(3).substr(0, 3), "ac ");
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 4);

    moveCursor(1, 10);
    sim::pushKeys(std::string(130, 'k'));
    sim::pushKey(13);
    waitForEnter();
    // 126 kept: row 10 full, 46 more on row 11, the rest ignored.
    EXPECT_EQ(sim::rowBytes(10), std::string(80, 'k'));
    EXPECT_EQ(sim::rowBytes(11), std::string(46, 'k') + std::string(34, ' '));
    EXPECT_EQ(cursorRow(), 12);
}

TEST_F(ConsoleTest, WaitForEnterOnTheBottomRowScrolls) {
    clearScreen();
    moveCursor(1, 2);
    write(TEXT("second"));
    moveCursor(1, 25);
    sim::pushKey(13);
    waitForEnter();
    EXPECT_EQ(sim::rowBytes(1).substr(0, 6), "second");
    EXPECT_EQ(cursorRow(), 25);
}

}  // namespace
