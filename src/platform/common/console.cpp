// The console semantics, written once over an 80x25 cell store. Each
// platform supplies the store's real screen, the keyboard and the bell
// (console_port.h).
//
// The store is a ring of rows: scrolling up moves no cells, it only makes
// the row after the top one the new top and blanks the old top, which is
// now the bottom row. Before the cells are handed out (presentScreen,
// screenCells) the ring is turned back in place so that the top row comes
// first, each row moved once. So a listing of many lines, each of which
// scrolls the screen, costs the lines written, not the screen moved once a
// line.
#include "src/platform/console.h"
#include "src/base/decimal.h"
#include "src/platform/console_port.h"

namespace {
constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cellCount = columns * rows;
KeysEndedStop keysEnded;    // what ends the program when no key can come

uint16_t cells[cellCount];  // row r of the screen is ring row (topRow + r) mod rows
uint16_t spareRow[columns]; // one row's room for turning the ring back in place
int topRow;                 // the ring row that is row 1 of the screen
uint16_t* cursorCells = cells;  // the cells of the cursor's row (row 1 before consoleStart)
int column0;                // cursor, 0-based
int row0;
uint8_t attribute;
bool cellsChanged;
bool cursorMoved;
int shownColumn0 = -1;
int shownRow0 = -1;
bool cleared;  // clearScreen has run

uint16_t blankCell() { return static_cast<uint16_t>(' ' | (attribute << 8)); }

uint16_t* rowCells(int row) {
    int ringRow = topRow + row;
    if (ringRow >= rows) ringRow -= rows;
    return cells + ringRow * columns;
}

void setCursorRow(int row) {
    row0 = row;
    cursorCells = rowCells(row);
}

void copy(uint16_t* to, const uint16_t* from, int count) {
    __builtin_memcpy(to, from, static_cast<size_t>(count) * sizeof *to);
}

// A blank row in the attribute it was made for, copied where blanks go.
uint16_t blankRow[columns];
uint16_t blankRowCell;  // 0: not made yet (a blank is never 0: it holds ' ')

void blankRows(uint16_t* to, int rowCount) {
    uint16_t blank = blankCell();
    if (blankRowCell != blank) {
        for (uint16_t& cell : blankRow) cell = blank;
        blankRowCell = blank;
    }
    for (int r = 0; r < rowCount; ++r) copy(to + r * columns, blankRow, columns);
}

// The ring in screen order again, the top row first: turned in place, one
// cycle of rows after the other (row r takes ring row r + topRow), each row
// moved once, with one row of room. The cycles are as many as the greatest
// common divisor of the rows and topRow.
void turnBack() {
    if (topRow == 0) return;
    int cycles = rows, step = topRow;
    while (step != 0) {
        int rest = cycles % step;
        cycles = step;
        step = rest;
    }
    for (int start = 0; start < cycles; ++start) {
        copy(spareRow, cells + start * columns, columns);
        int row = start;
        for (;;) {
            int from = row + topRow;
            if (from >= rows) from -= rows;
            if (from == start) break;
            copy(cells + row * columns, cells + from * columns, columns);
            row = from;
        }
        copy(cells + row * columns, spareRow, columns);
    }
    topRow = 0;
    cursorCells = rowCells(row0);
}

// The old top row becomes the bottom row, blank in the current attribute.
void scrollUp() {
    blankRows(rowCells(0), 1);
    if (++topRow == rows) topRow = 0;
    cursorCells = rowCells(row0);
    cellsChanged = true;
}

void lineFeed() {
    if (row0 == rows - 1) scrollUp();
    else setCursorRow(row0 + 1);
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
    cursorCells[column0] = static_cast<uint16_t>(c | (attribute << 8));
    cellsChanged = true;
    cursorMoved = true;
    if (++column0 == columns) {
        column0 = 0;
        lineFeed();
    }
}
}  // namespace

void consoleStart(KeysEndedStop stop) {
    keysEnded = stop;
    topRow = 0;
    portConsoleStart(cells, &column0, &row0);
    if (column0 < 0 || column0 >= columns) column0 = 0;
    if (row0 < 0 || row0 >= rows) row0 = 0;
    setCursorRow(row0);
    attribute = static_cast<uint8_t>((cursorCells[column0] >> 8) & 0x7F);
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
    blankRows(cells, rows);
    topRow = 0;
    column0 = 0;
    setCursorRow(0);
    cellsChanged = true;
    cursorMoved = true;
    cleared = true;
}

void moveCursor(int column, int row) {
    if (column < 1 || column > columns || row < 1 || row > rows) return;
    column0 = column - 1;
    setCursorRow(row - 1);
    cursorMoved = true;
}

int cursorColumn() { return column0 + 1; }
int cursorRow() { return row0 + 1; }

void write(TextView text) {
    const uint8_t* next = text.data;
    const uint8_t* end = text.data + text.length;
    while (next < end) {
        // Codes above 13 are always drawn: a run of them goes straight into
        // the cursor's row, up to column 79. The last column with the wrap
        // after it, and every code up to 13, are put's.
        int room = columns - 1 - column0;
        const uint8_t* runEnd = end - next < room ? end : next + room;
        const uint8_t* runStart = next;
        next += portTextIntoCells(cursorCells + column0, next, static_cast<uint16_t>(runEnd - next), attribute);
        if (next != runStart) {
            column0 += static_cast<int>(next - runStart);
            cellsChanged = true;
            cursorMoved = true;
        }
        if (next < end) put(*next++);
    }
}

void writeChar(uint8_t c) { put(c); }

void writeRepeated(uint8_t c, int count) {
    for (int i = 0; i < count; ++i) put(c);
}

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

void writeLinesAtBottom(const uint8_t* lines, const uint8_t* lengths, uint8_t width, uint8_t count) {
    if (count < rows) {
        for (uint8_t i = 0; i < count; ++i) {
            moveCursor(1, rows);
            writeLine(TextView{lines + i * width, lengths[i]});
        }
        return;
    }
    // Every row comes up anew: rows 1 to 24 hold the last 24 lines, each on
    // a row that the line end before it blanked, and the last line end
    // blanked row 25.
    // A line is shorter than a row: its characters above 13 go straight
    // into the row, a control code and what follows it are write's.
    blankRows(cells, rows);
    topRow = 0;
    for (int row = 0; row < rows - 1; ++row) {
        uint8_t n = static_cast<uint8_t>(count - (rows - 1) + row);
        const uint8_t* text = lines + n * width;
        uint16_t drawn = portTextIntoCells(cells + row * columns, text, lengths[n], attribute);
        if (drawn == lengths[n]) continue;
        column0 = drawn;
        setCursorRow(row);
        write(TextView{text + drawn, static_cast<uint16_t>(lengths[n] - drawn)});
    }
    column0 = 0;
    setCursorRow(rows - 1);
    cellsChanged = true;
    cursorMoved = true;
}

uint8_t readKey() {
    presentScreen();
    uint8_t key = 0;
    switch (portReadKey(key)) {
    case KeyRead::Key: break;
    case KeyRead::KeysRanOut: keysEnded(false); __builtin_unreachable();
    case KeyRead::InputEnded: keysEnded(true); __builtin_unreachable();
    }
    return key;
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

const uint16_t* screenCells() {
    turnBack();
    return cells;
}

void presentScreen() {
    if (!cellsChanged && !cursorMoved) return;
    if (!cellsChanged && column0 == shownColumn0 && row0 == shownRow0) {
        cursorMoved = false;
        return;
    }
    turnBack();
    portPresent(cells, column0, row0, cellsChanged, cleared);
    shownColumn0 = column0;
    shownRow0 = row0;
    cellsChanged = false;
    cursorMoved = false;
}
