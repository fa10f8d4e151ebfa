// The text console: an 80x25 colour text screen with a cursor and a current
// attribute, and a keyboard read without echo. Positions are 1-based
// (column 1-80, row 1-25). None of these operations can fail.
#pragma once
#include "src/base/types.h"

// What ends the program when no key can ever come (readKey calls it and it
// does not return): `inputEnded` is false when the keys came from a file
// and it has no more, true when the input itself ended. The program hands
// the console its stop at the start (system.h: stopForWantOfKeys), so the
// console never calls the end of a run itself.
using KeysEndedStop = void (*)(bool inputEnded);

// Sets up the console for the run: text mode, the screen as it stands, the
// current attribute taken from the cell under the cursor (blink cleared);
// `stop` ends the program when no key can come.
void consoleStart(KeysEndedStop stop);

// From now on Ctrl-C and Ctrl-Break never end the program; they reach
// readKey as character 3.
void disableBreakKey();

// The standard text colours the screens use, and what a foreground adds to
// blink.
namespace colour {
constexpr uint8_t black = 0;
constexpr uint8_t blue = 1;
constexpr uint8_t red = 4;
constexpr uint8_t lightGrey = 7;
constexpr uint8_t lightGreen = 10;
constexpr uint8_t yellow = 14;
constexpr uint8_t white = 15;
constexpr uint8_t blink = 128;
}  // namespace colour

// c 0-15: foreground c, blink off. c above 15: foreground c mod 16, blink on.
void setForeground(uint8_t c);
// Background c mod 8; foreground and blink unchanged.
void setBackground(uint8_t c);
// The current attribute (foreground bits 0-3, background 4-6, blink 7).
uint8_t currentAttribute();

// Every cell a space in the current attribute; cursor to (1,1).
void clearScreen();
// Ignored when the position lies outside the screen (0 included).
void moveCursor(int column, int row);
int cursorColumn();
int cursorRow();

// Writing at the cursor in the current attribute: wrap after column 80,
// scroll at row 25 (the new row in the current attribute); 13 returns to
// column 1, 10 moves down, 8 moves left (not past column 1), 7 beeps, every
// other code is drawn (0 as an empty cell).
void write(TextView text);
void writeChar(uint8_t c);
// count times writeChar(c).
void writeRepeated(uint8_t c, int count);
void writeNumber(uint32_t n);
// write(text), then 13 and 10.
void writeLine(TextView text);
void writeLine();
// Each of `count` lines written as moveCursor(1, 25) and writeLine write
// it, line i in `lengths[i]` bytes from lines + i * width; no line holds a
// 7 or a line end, and each is shorter than the screen is wide. Of 25 lines
// or more only the last 24 stay in sight, and only they are drawn.
void writeLinesAtBottom(const uint8_t* lines, const uint8_t* lengths, uint8_t width, uint8_t count);

// Waits for a key; no echo. Extended keys come as 0, then the scan code.
uint8_t readKey();

// Reads keys until Enter, echoing printable ones (at most 126 kept,
// Backspace erases the last); Enter moves to column 1 of the next row.
void waitForEnter();

// Screen contents, for the platform renderers and the tests: cell = char |
// attribute << 8, row-major from (1,1).
const uint16_t* screenCells();

// Makes the screen as drawn so far visible. The console's key reads and the
// common clock, delay and end of a run (system.h) call it before each, so
// the platforms never need to.
void presentScreen();
