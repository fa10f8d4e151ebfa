// The console sequence (see console_sequence.h). The screen it leaves is
// spelled out in tests/unit/console_sequence_test.cpp.
#include "tests/shared/console_sequence.h"

#include "src/platform/console.h"

void runConsoleSequence() {
    // Yellow on blue, cleared; a first word.
    setForeground(14);
    setBackground(1);
    clearScreen();
    write(TEXT("Vestrik"));
    presentScreen();

    // Wrap after column 80.
    moveCursor(76, 2);
    write(TEXT("ABCDEFG"));

    // CR back to column 1, LF one row down in the same column, BS one
    // column left without erasing (never past column 1), BEL draws nothing.
    moveCursor(10, 5);
    write(TEXT("abc\rX"));
    write(TEXT("\nY"));
    write(TEXT("123\b\bZ"));
    moveCursor(1, 7);
    write(TEXT("\b\bQ"));
    writeChar(7);
    write(TEXT("R"));

    // Every code but 7, 8, 10 and 13 is drawn, 0 included.
    moveCursor(1, 8);
    for (int c = 0; c < 256; ++c)
        if (c != 7 && c != 8 && c != 10 && c != 13) writeChar(static_cast<uint8_t>(c));
    presentScreen();

    // Blinking white; a background of 12 is red (4) and keeps the blink; a
    // foreground below 16 ends it.
    moveCursor(1, 13);
    setForeground(15 + 128);
    write(TEXT("blink"));
    setBackground(12);
    write(TEXT("red"));
    setForeground(2);
    write(TEXT("green"));

    // Positions off the screen are ignored: the next character follows.
    moveCursor(0, 5);
    moveCursor(81, 1);
    moveCursor(1, 26);
    moveCursor(-3, 2);
    moveCursor(80, 0);
    write(TEXT("!"));

    // Code page 437 text.
    moveCursor(1, 15);
    setForeground(11);
    setBackground(0);
    write(TEXT("Paßwort: »ZUGRIFF«▒"));
    presentScreen();

    // A line ended on row 25 scrolls once; 80 characters there and a line
    // end scroll twice. Each new row takes the attribute of the moment.
    moveCursor(1, 25);
    setBackground(2);
    writeLine(TEXT("unten"));
    setBackground(5);
    for (int i = 0; i < 80; ++i) writeChar('=');
    writeLine();
    write(TEXT("Ende"));
}
