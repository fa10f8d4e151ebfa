// The terminal renderer (terminal_render.h): the changed cells, row by row,
// the cursor's row last, each cursor move and colour change in the fewest
// bytes.
#include "src/platform/host/terminal_render.h"

#include <string.h>

#include "src/base/types.h"

namespace {

constexpr int columns = terminalColumns;
constexpr int rows = terminalRows;

constexpr uint32_t unknownCell = 0xFFFFFFFFu;
constexpr int unknownColours = -1;
constexpr int ownColours = -2;  // just reset: the terminal's own colours, no blink

constexpr size_t rowBytesAtMost = columns * terminalCellBytesAtMost;

// One frame's work: the view it updates and the bytes it appends.
struct Render {
    TerminalView& view;
    TerminalBytes& out;

    void emit(const char* s, size_t n) {
        if (out.length + n > sizeof out.data) return;  // the caller left less room than a frame needs
        memcpy(out.data + out.length, s, n);
        out.length += n;
    }
    void emitText(const char* s) { emit(s, strlen(s)); }
    void emitChar(char c) { emit(&c, 1); }

    void emitNumber(int n) {
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (count > 0) emitChar(digits[--count]);
    }

    void emitGlyph(uint8_t c) {
        uint8_t s[3];
        emit(reinterpret_cast<const char*>(s), cp437::toUtf8(cp437::glyphOf(c), s));
    }

    void setAttribute(int a);
    void emitSequence(int n, char final);
    void emitRelativeMove(int n, char final);
    void moveTo(int column, int row);
    void forgetWhatIsShown();
    bool cellChanged(const uint16_t* cells, int i) const;
    void drawRow(const uint16_t* cells, int row, int from = 0, int to = columns);
    void drawCursorRow(const uint16_t* cells, int column, int row);
    void drawCells(const ScreenFrame& frame);
    void showTooSmall(int width, int height);
};

uint32_t shownForm(uint16_t cell) {
    uint32_t c = cell & 0xFF;
    if (c == 0) c = ' ';  // character 0 is an empty cell
    return c | (cell & 0xFF00u);
}

int utf8Length(uint16_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; }

// PC colour number to ANSI colour number: the PC counts blue, green, red as
// bits 0, 1, 2; ANSI the other way round.
constexpr uint8_t ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundCode(int a) {
    int f = a & 0x0F;
    return f < 8 ? 30 + ansiColour[f] : 90 + ansiColour[f - 8];
}
int backgroundCode(int a) { return 40 + ansiColour[(a >> 4) & 7]; }
bool blinks(int a) { return (a & 0x80) != 0; }

void Render::setAttribute(int a) {
    if (a == view.attribute) return;
    emitText("\x1b[");
    bool first = true;
    auto part = [this, &first](int n) {
        if (!first) emitChar(';');
        emitNumber(n);
        first = false;
    };
    if (view.attribute < 0) {
        if (view.attribute == unknownColours) part(0);
        part(foregroundCode(a));
        part(backgroundCode(a));
        if (blinks(a)) part(5);
    } else {
        if (foregroundCode(a) != foregroundCode(view.attribute)) part(foregroundCode(a));
        if (backgroundCode(a) != backgroundCode(view.attribute)) part(backgroundCode(a));
        if (blinks(a) != blinks(view.attribute)) part(blinks(a) ? 5 : 25);
    }
    emitChar('m');
    view.attribute = a;
}

int digitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of "CSI n X" for a relative move by n.
int relativeMoveCost(int n) { return n == 1 ? 3 : 3 + digitCount(n); }

void Render::emitSequence(int n, char final) {
    emitText("\x1b[");
    emitNumber(n);
    emitChar(final);
}

void Render::emitRelativeMove(int n, char final) {
    emitText("\x1b[");
    if (n != 1) emitNumber(n);
    emitChar(final);
}

// How the cursor gets from column `from` (-1: unknown) to `column` along
// row `row` of the terminal.
enum class Along { stay, carriageReturn, absolute, forward, backward, backspaces, rewrite };

struct Way {
    Along how;
    int cost;  // bytes
};

Way alongRow(const TerminalView& view, int from, int column, int row) {
    if (from == column) return {Along::stay, 0};
    if (column == 0) return {Along::carriageReturn, 1};
    Way best = {Along::absolute, 3 + digitCount(column + 1)};  // CSI n G
    if (from < 0) return best;
    int n = column > from ? column - from : from - column;
    if (relativeMoveCost(n) < best.cost) best = {column > from ? Along::forward : Along::backward, relativeMoveCost(n)};
    if (column < from && n < best.cost) best = {Along::backspaces, n};
    if (column > from) {
        // The cells in between written again, when the terminal shows them
        // in the colours it has now.
        int cost = 0;
        for (int c = from; c < column && cost < best.cost; ++c) {
            uint32_t cell = view.cells[row * columns + c];
            if (cell == unknownCell || static_cast<int>(cell >> 8) != view.attribute) {
                cost = best.cost;
                break;
            }
            cost += utf8Length(cp437::glyphOf(static_cast<uint8_t>(cell & 0xFF)));
        }
        if (cost < best.cost) best = {Along::rewrite, cost};
    }
    return best;
}

// Moves the terminal's cursor to (column, row), 0-based, in the fewest
// bytes: an absolute position; or a change of row (up or down by some rows,
// to a row by its number, CR LF to the next), then a move along the row
// (to column 1 by CR, to a column by its number, forward or back by some
// columns, backspaces, or the cells in between written again).
void Render::moveTo(int column, int row) {
    if (view.row == row && view.column == column) return;

    enum class Across { absolute, stay, up, down, toRow, nextLine } how = Across::absolute;
    // CSI row;column H, the column left out where it is 1; CSI H for the top left.
    int best = 3 + (row > 0 || column > 0 ? digitCount(row + 1) : 0) + (column > 0 ? 1 + digitCount(column + 1) : 0);
    Way along = {Along::stay, 0};
    auto consider = [&](Across across, int acrossCost, int from) {
        Way a = alongRow(view, from, column, row);
        if (acrossCost + a.cost < best) {
            how = across;
            best = acrossCost + a.cost;
            along = a;
        }
    };
    if (view.row == row) {
        consider(Across::stay, 0, view.column);
    } else {
        consider(Across::toRow, 3 + digitCount(row + 1), view.column);  // CSI n d
        if (view.row >= 0) {
            int n = row > view.row ? row - view.row : view.row - row;
            consider(row > view.row ? Across::down : Across::up, relativeMoveCost(n), view.column);
            if (row == view.row + 1) consider(Across::nextLine, 2, 0);
        }
    }

    int from = view.column;
    switch (how) {
    case Across::absolute:
        emitText("\x1b[");
        if (row > 0 || column > 0) emitNumber(row + 1);
        if (column > 0) {
            emitChar(';');
            emitNumber(column + 1);
        }
        emitChar('H');
        break;
    case Across::stay: break;
    case Across::up: emitRelativeMove(view.row - row, 'A'); break;
    case Across::down: emitRelativeMove(row - view.row, 'B'); break;
    case Across::toRow: emitSequence(row + 1, 'd'); break;
    case Across::nextLine:
        emitText("\r\n");
        from = 0;
        break;
    }
    if (how != Across::absolute) {
        switch (along.how) {
        case Along::stay: break;
        case Along::carriageReturn: emitChar('\r'); break;
        case Along::absolute: emitSequence(column + 1, 'G'); break;
        case Along::forward: emitRelativeMove(column - from, 'C'); break;
        case Along::backward: emitRelativeMove(from - column, 'D'); break;
        case Along::backspaces:
            for (int c = column; c < from; ++c) emitChar('\b');
            break;
        case Along::rewrite:
            for (int c = from; c < column; ++c) emitGlyph(static_cast<uint8_t>(view.cells[row * columns + c] & 0xFF));
            break;
        }
    }
    view.column = column;
    view.row = row;
}

void Render::forgetWhatIsShown() {
    for (uint32_t& c : view.cells) c = unknownCell;
    view.column = -1;
    view.row = -1;
    view.attribute = unknownColours;
}

bool Render::cellChanged(const uint16_t* cells, int i) const { return view.cells[i] != shownForm(cells[i]); }

// The changed cells of columns [from, to) of a row.
void Render::drawRow(const uint16_t* cells, int row, int from, int to) {
    for (int column = from; column < to; ++column) {
        int i = row * columns + column;
        if (!cellChanged(cells, i)) continue;
        uint32_t want = shownForm(cells[i]);
        moveTo(column, row);
        setAttribute(static_cast<int>(want >> 8));
        emitGlyph(static_cast<uint8_t>(want & 0xFF));
        view.cells[i] = want;
        // Without automatic wrap the cursor stays in the last column of
        // the terminal, which need not be column 80.
        view.column = column + 1 < columns ? column + 1 : -1;
    }
}

// What the terminal shows of one row, and where its cursor and colours
// are, with the bytes written so far: a row drawn one way can be taken
// back and drawn another.
struct RowDrawn {
    uint32_t cells[columns];
    int column, row, attribute;
    size_t length;
};

RowDrawn keep(const TerminalView& view, const TerminalBytes& out, int row) {
    RowDrawn d;
    memcpy(d.cells, view.cells + row * columns, sizeof d.cells);
    d.column = view.column;
    d.row = view.row;
    d.attribute = view.attribute;
    d.length = out.length;
    return d;
}

void takeBack(const RowDrawn& d, TerminalView& view, TerminalBytes& out, int row) {
    memcpy(view.cells + row * columns, d.cells, sizeof d.cells);
    view.column = d.column;
    view.row = d.row;
    view.attribute = d.attribute;
    out.length = d.length;
}

// The row where the cursor is to stand, and the cursor put there: its
// changed cells in order, or, when that writes fewer bytes, the changed
// cells just before the cursor's column last, so that the cursor, which
// usually stands after what was just written, needs no move of its own.
void Render::drawCursorRow(const uint16_t* cells, int column, int row) {
    int lastRun = column;
    while (lastRun > 0 && cellChanged(cells, row * columns + lastRun - 1)) --lastRun;
    RowDrawn before = keep(view, out, row);
    drawRow(cells, row);
    moveTo(column, row);
    if (lastRun == column) return;
    size_t inOrder = out.length - before.length;
    RowDrawn afterInOrder = keep(view, out, row);
    char inOrderBytes[rowBytesAtMost];
    memcpy(inOrderBytes, out.data + before.length, inOrder);

    takeBack(before, view, out, row);
    drawRow(cells, row, 0, lastRun);
    drawRow(cells, row, column);
    drawRow(cells, row, lastRun, column);
    moveTo(column, row);
    if (out.length - before.length <= inOrder) return;
    takeBack(afterInOrder, view, out, row);
    memcpy(out.data + before.length, inOrderBytes, inOrder);
}

// The changed cells, row by row, the cursor's row last.
void Render::drawCells(const ScreenFrame& frame) {
    if (view.stale) {
        emitText("\x1b[0m\x1b[2J");  // whatever lies outside 80x25 in the terminal's own colours
        forgetWhatIsShown();
        view.attribute = ownColours;
        view.stale = false;
    }
    for (int row = 0; row < rows; ++row)
        if (row != frame.row0) drawRow(frame.cells, row);
    drawCursorRow(frame.cells, frame.column0, frame.row0);
}

void Render::showTooSmall(int width, int height) {
    emitText("\x1b[0m\x1b[?7h\x1b[2J\x1b[H");  // wrapped, since the lines may be longer than the terminal
    emitText("Das Terminal mu\xC3\x9F mindestens 80\xC3\x97" "25 Zeichen gro\xC3\x9F sein.\r\n");
    emitText("Jetzt ist es ");
    emitNumber(width);
    emitText("\xC3\x97");
    emitNumber(height);
    emitText(" Zeichen gro\xC3\x9F.\r\n"
             "Die Sperre geht von selbst weiter, sobald das Fenster gro\xC3\x9F genug ist;\r\n"
             "Tasten, die bis dahin getippt werden, verfallen.");
}

}  // namespace

// Stale: the first frame forgets everything else before it draws.
void startTerminalView(TerminalView& view) {
    view.wrapping = false;
    forgetTerminalView(view);
}

void forgetTerminalView(TerminalView& view) {
    view.stale = true;
    view.noticeWidth = 0;
    view.noticeHeight = 0;
}

bool terminalTooSmall(TerminalSize size) {
    return size.known && (size.width < terminalColumns || size.height < terminalRows);
}

void renderTerminal(const ScreenFrame& frame, TerminalSize size, TerminalView& view, TerminalBytes& out) {
    Render render{view, out};
    if (terminalTooSmall(size)) {
        if (size.width != view.noticeWidth || size.height != view.noticeHeight) {
            render.showTooSmall(size.width, size.height);
            view.noticeWidth = size.width;
            view.noticeHeight = size.height;
            view.wrapping = true;
        }
        view.stale = true;  // the notice replaced the screen
        return;
    }
    view.noticeWidth = 0;
    view.noticeHeight = 0;
    if (view.wrapping) {
        render.emitText("\x1b[?7l");  // no automatic wrap again
        view.wrapping = false;
    }
    render.drawCells(frame);
}
