// The console semantics: cursor, wrap, scroll, control characters, colours.
#include "src/platform/console.h"

#include <string>

#include "tests/unit/fixture.h"

using fixture::captureScreen;
using fixture::ExpectedScreen;
using fixture::Screen;

namespace {

using ConsoleTest = fixture::ConsoleTest;

TEST_F(ConsoleTest, StartsWithTheAttributeUnderTheCursorWithoutBlink) {
    uint16_t cells[80 * 25];
    for (auto& c : cells) c = ' ' | (0x07 << 8);
    cells[3 * 80 + 10] = 'x' | (0x9E << 8);  // blinking yellow on blue at (11,4)
    sim::setInitialScreen(cells, 10, 3);
    consoleStart(stopForWantOfKeys);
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

TEST_F(ConsoleTest, AThousandLinesListedOnRow25LeaveTheNewest24AboveABlankRow) {
    // As the journal review lists: each line written on row 25 and ended,
    // so the screen scrolls once a line, 1,000 times in all.
    setBackground(1);
    clearScreen();
    setBackground(0);
    for (int n = 1; n <= 1000; ++n) {
        moveCursor(1, 25);
        std::string line = "line " + std::to_string(n);
        setForeground(static_cast<uint8_t>(n % 2 == 0 ? 7 : 14));
        writeLine(TextView{reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint16_t>(line.size())});
    }
    moveCursor(30, 1);
    write(TEXT("over the top"));
    ExpectedScreen expected(0x07);
    for (int row = 1; row <= 24; ++row) {
        int n = 976 + row;
        // Blanked when it scrolled in, in the colour of the line before.
        expected.fill(1, row, 80, ' ', n % 2 == 0 ? 0x0E : 0x07);
        expected.text(1, row, "line " + std::to_string(n), n % 2 == 0 ? 0x07 : 0x0E);
    }
    expected.text(30, 1, "over the top", 0x07);
    EXPECT_SCREEN(expected, captureScreen());
    EXPECT_EQ(cursorColumn(), 42);
    EXPECT_EQ(cursorRow(), 1);
}

// Lines written together at the bottom give what writing them one by one on
// row 25 gives: the cells, their colours, the cursor, for fewer lines than
// rows and for enough to push everything off, lines empty, long, with codes
// that move the cursor back or are drawn, over a screen of other colours.
TEST_F(ConsoleTest, LinesWrittenTogetherAtTheBottomAreLinesWrittenOneByOne) {
    const std::string texts[] = {"", "a", std::string(79, 'w'), "ab\x08" "c", "\x08\x08x", "t\x09u\x00v\x0c", " Montag"};
    constexpr uint8_t width = 80;
    uint8_t lines[40 * width];
    uint8_t lengths[40];
    for (uint8_t i = 0; i < 40; ++i) {
        const std::string& text = texts[(i * 3 + 1) % 7];
        std::copy(text.begin(), text.end(), lines + i * width);
        lengths[i] = static_cast<uint8_t>(text.size());
    }
    for (uint8_t count : {0, 1, 2, 24, 25, 26, 40}) {
        SCOPED_TRACE(int(count));
        Screen result[2];
        int column[2], row[2];
        for (int together = 0; together < 2; ++together) {
            setForeground(14);
            setBackground(1);
            clearScreen();
            moveCursor(3, 7);
            write(TEXT("before"));
            moveCursor(1, 25);
            write(TEXT("bottom row"));
            setForeground(7);
            setBackground(0);
            if (together == 1) {
                writeLinesAtBottom(lines, lengths, width, count);
            } else {
                for (uint8_t i = 0; i < count; ++i) {
                    moveCursor(1, 25);
                    writeLine(TextView{lines + i * width, lengths[i]});
                }
            }
            column[together] = cursorColumn();
            row[together] = cursorRow();
            write(TEXT("after"));  // in the right place, on the row as it is kept
            result[together] = captureScreen();
        }
        EXPECT_SCREEN(result[0], result[1]);
        EXPECT_EQ(column[1], column[0]);
        EXPECT_EQ(row[1], row[0]);
    }
}

TEST_F(ConsoleTest, CodesUpTo13ThatMoveNothingAreDrawnWithinAText) {
    clearScreen();
    moveCursor(75, 4);
    // 9, 11, 12 and 0 are characters like any other; the text wraps after
    // column 80 in the middle of it.
    write(TextView{reinterpret_cast<const uint8_t*>("ab\x09" "c\x0b\x0c" "d\x00" "e"), 9});
    ExpectedScreen expected(0x07);
    expected.text(75, 4, "ab", 0x07).fill(77, 4, 1, 9, 0x07).text(78, 4, "c", 0x07);
    expected.fill(79, 4, 1, 11, 0x07).fill(80, 4, 1, 12, 0x07);
    expected.text(1, 5, "d", 0x07).fill(2, 5, 1, 0, 0x07).text(3, 5, "e", 0x07);
    EXPECT_SCREEN(expected, captureScreen());
    EXPECT_EQ(cursorColumn(), 4);
    EXPECT_EQ(cursorRow(), 5);
}

// The console's rules written out cell by cell, the plain way: every
// scroll moves all rows. The console must agree with it after any mix of
// operations.
struct ReferenceConsole {
    uint16_t cells[25][80];
    int column = 0, row = 0;
    uint8_t attribute = 0x07;

    ReferenceConsole() { clear(); }
    void clear() {
        for (auto& r : cells)
            for (auto& c : r) c = static_cast<uint16_t>(' ' | attribute << 8);
        column = row = 0;
    }
    void lineFeed() {
        if (row < 24) {
            ++row;
            return;
        }
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 80; ++c) cells[r][c] = cells[r + 1][c];
        for (int c = 0; c < 80; ++c) cells[24][c] = static_cast<uint16_t>(' ' | attribute << 8);
    }
    void put(uint8_t ch) {
        if (ch == 13) column = 0;
        else if (ch == 10) lineFeed();
        else if (ch == 8) column = column > 0 ? column - 1 : 0;
        else if (ch != 7) {
            cells[row][column] = static_cast<uint16_t>(ch | attribute << 8);
            if (++column == 80) {
                column = 0;
                lineFeed();
            }
        }
    }
};

TEST_F(ConsoleTest, AgreesWithTheCellByCellRulesOverAnyMixOfOperations) {
    ReferenceConsole model;
    clearScreen();
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const uint8_t codes[] = {'a', 'B', '7', ' ', 0xDB, 0, 7, 8, 9, 10, 12, 13, 14, 26, 255};
    int comparisons = 0;
    for (int step = 0; step < 4000; ++step) {
        switch (next(10)) {
        case 0: {  // to a place, valid or not; the bottom row most often
            int column = static_cast<int>(next(83)) - 1, row = next(3) == 0 ? static_cast<int>(next(28)) - 1 : 25;
            moveCursor(column, row);
            if (column >= 1 && column <= 80 && row >= 1 && row <= 25) {
                model.column = column - 1;
                model.row = row - 1;
            }
            break;
        }
        case 1: {
            uint8_t c = static_cast<uint8_t>(next(20));
            setForeground(c);
            setBackground(static_cast<uint8_t>(next(9)));
            model.attribute = currentAttribute();
            break;
        }
        case 2:
            if (next(8) == 0) {
                clearScreen();
                model.clear();
            }
            break;
        case 3: {  // the screen handed out in the middle of it all
            Screen actual = captureScreen();
            ExpectedScreen expected;
            for (int r = 0; r < 25; ++r)
                for (int c = 0; c < 80; ++c) {
                    expected.s.ch[r][c] = static_cast<uint8_t>(model.cells[r][c] & 0xFF);
                    expected.s.attr[r][c] = static_cast<uint8_t>(model.cells[r][c] >> 8);
                }
            ASSERT_TRUE(fixture::screensEqual("", "", expected, actual)) << "after step " << step;
            ++comparisons;
            break;
        }
        default: {  // a text of up to 200 codes, often ended by a line end
            uint8_t text[202];
            uint16_t length = static_cast<uint16_t>(next(next(4) == 0 ? 200 : 40));
            for (uint16_t i = 0; i < length; ++i)
                text[i] = next(3) == 0 ? codes[next(sizeof codes)] : static_cast<uint8_t>('a' + next(26));
            if (next(2) == 0) {
                text[length++] = 13;
                text[length++] = 10;
            }
            write(TextView{text, length});
            for (uint16_t i = 0; i < length; ++i) model.put(text[i]);
            break;
        }
        }
        ASSERT_EQ(cursorColumn(), model.column + 1) << "after step " << step;
        ASSERT_EQ(cursorRow(), model.row + 1) << "after step " << step;
    }
    EXPECT_GT(comparisons, 100);
    Screen actual = captureScreen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(actual.ch[r][c] | actual.attr[r][c] << 8, model.cells[r][c]) << "column " << c + 1 << " row " << r + 1;
}

}  // namespace
