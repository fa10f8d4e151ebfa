// The console semantics, written once over an 80x25 cell store. Each
// platform supplies the store's real screen, the keyboard and the bell
// (console_port.h).
#include "src/platform/console.h"
#include "src/base/decimal.h"
#include "src/platform/console_port.h"

namespace {
constexpr int columns = 80;
constexpr int rows = 25;

uint16_t cells[columns * rows];
int column0;   // cursor, 0-based
int row0;
uint8_t attribute;
bool cellsChanged;
bool cursorMoved;
int shownColumn0 = -1;
int shownRow0 = -1;
bool cleared;  // clearScreen has run

void scrollUp() {
    for (int i = 0; i < columns * (rows - 1); ++i) cells[i] = cells[i + columns];
    uint16_t blank = static_cast<uint16_t>(' ' | (attribute << 8));
    for (int i = columns * (rows - 1); i < columns * rows; ++i) cells[i] = blank;
    cellsChanged = true;
}

void lineFeed() {
    if (row0 == rows - 1) scrollUp();
    else ++row0;
    cursorMoved = true;
}

void put(uint8_t c) {
    switch (c) {
    case 13: column0 = 0; cursorMoved = true; return;
    case 10: lineFeed(); return;
    case 8:
        if (column0 > 0) --column0;
        cursorMoved = true;
        return;
    case 7: presentScreen(); portBeep(); return;
    default: break;
    }
    cells[row0 * columns + column0] = static_cast<uint16_t>(c | (attribute << 8));
    cellsChanged = true;
    cursorMoved = true;
    if (++column0 == columns) {
        column0 = 0;
        lineFeed();
    }
}
}  // namespace

void consoleStart() {
    portConsoleStart(cells, &column0, &row0);
    if (column0 < 0 || column0 >= columns) column0 = 0;
    if (row0 < 0 || row0 >= rows) row0 = 0;
    attribute = static_cast<uint8_t>((cells[row0 * columns + column0] >> 8) & 0x7F);
    cellsChanged = false;
    cursorMoved = false;
    shownColumn0 = column0;
    shownRow0 = row0;
    cleared = false;
}

void disableBreakKey() { portDisableBreak(); }

void setForeground(uint8_t c) {
    uint8_t blink = c > 15 ? 0x80 : 0;
    attribute = static_cast<uint8_t>((attribute & 0x70) | (c & 0x0F) | blink);
}

void setBackground(uint8_t c) {
    attribute = static_cast<uint8_t>((attribute & 0x8F) | ((c % 8) << 4));
}

uint8_t currentAttribute() { return attribute; }

void clearScreen() {
    uint16_t blank = static_cast<uint16_t>(' ' | (attribute << 8));
    for (int i = 0; i < columns * rows; ++i) cells[i] = blank;
    column0 = 0;
    row0 = 0;
    cellsChanged = true;
    cursorMoved = true;
    cleared = true;
}

bool screenWasCleared() { return cleared; }

void moveCursor(int column, int row) {
    if (column < 1 || column > columns || row < 1 || row > rows) return;
    column0 = column - 1;
    row0 = row - 1;
    cursorMoved = true;
}

int cursorColumn() { return column0 + 1; }
int cursorRow() { return row0 + 1; }

void write(TextView text) {
    for (uint16_t i = 0; i < text.length; ++i) put(text.data[i]);
}

void writeChar(uint8_t c) { put(c); }

void writeNumber(uint32_t n) {
    uint8_t digits[10];
    uint8_t count = decimalDigits(n, digits);
    for (uint8_t i = 0; i < count; ++i) put(digits[i]);
}

void writeLine(TextView text) {
    write(text);
    writeLine();
}

void writeLine() {
    put(13);
    put(10);
}

uint8_t readKey() {
    presentScreen();
    return portReadKey();
}

void waitForEnter() {
    // What is typed is shown and then thrown away; only its length matters
    // for Backspace.
    uint8_t kept = 0;
    for (;;) {
        uint8_t c = readKey();
        if (c == 13) break;
        if (c == 0) {  // extended key: its scan code is no character
            readKey();
            continue;
        }
        if (c == 8) {
            if (kept > 0) {
                --kept;
                put(8);
                put(' ');
                put(8);
            }
            continue;
        }
        if (c < 32 || kept >= 126) continue;
        ++kept;
        put(c);
    }
    writeLine();
    presentScreen();
}

const uint16_t* screenCells() { return cells; }

void presentScreen() {
    if (!cellsChanged && !cursorMoved) return;
    if (!cellsChanged && column0 == shownColumn0 && row0 == shownRow0) {
        cursorMoved = false;
        return;
    }
    portPresent(cells, column0, row0, cellsChanged);
    shownColumn0 = column0;
    shownRow0 = row0;
    cellsChanged = false;
    cursorMoved = false;
}
