// The console of the Linux program: the 80x25 cell store drawn in a
// terminal, keys read raw.
//
// The screen is drawn with plain ANSI/xterm sequences (no terminfo): the
// alternate screen, cursor positioning, 16 colours, code page 437 glyphs as
// UTF-8. The terminal keeps a shadow of what it shows, so a frame writes
// only the cells that changed, and the whole frame goes out in one write().
// A terminal smaller than 80x25 gets a message instead of the screen until
// it is large enough again.
//
// The keyboard is raw: no echo, no line editing, no signal keys, Enter 13.
// The bytes go through the key decoder (keydecode.h). Keys typed before the
// terminal was raw reach the prompt as typed, as a PC's keyboard buffer
// keeps them; keys not read by the end of the run are thrown away, and
// nothing typed stays readable on the terminal. When standard input
// ends or fails (the terminal is gone), the lock ends with a run-time error
// stop, never with exit status 0.
//
// The terminal is given back as it was found on every way out: the end of
// the program, the cold restart, and a fatal signal.
//
// Standard input and output need not be a terminal: keys are then read from
// whatever standard input is (LF counting as Enter), and the screen goes to
// standard output all the same.
#include "src/platform/host/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "src/base/types.h"
#include "src/platform/console_port.h"
#include "src/platform/host/keydecode.h"

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                struct pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cellCount = columns * rows;
constexpr int inputFd = 0;
constexpr int outputFd = 1;
constexpr int errorFd = 2;
constexpr int escapeTimeoutMs = 50;    // a lone Esc: no further byte within this time
constexpr uint8_t lightGreyOnBlack = 0x07;

// --- the terminal as found and as used -------------------------------------------

bool started;           // the console took the terminal
bool inputIsTerminal;
bool outputIsTerminal;
struct termios foundModes;
struct termios rawModes;
volatile sig_atomic_t modesChanged;  // the terminal has our modes
volatile sig_atomic_t screenTaken;   // the alternate screen is in use
volatile sig_atomic_t sizeChanged;   // SIGWINCH came: draw everything again
volatile sig_atomic_t sizeToAsk = 1; // SIGWINCH came: ask for the size again
volatile sig_atomic_t continued;     // SIGCONT came

// Alternate screen, no automatic wrap (a cell in column 80 never scrolls),
// cursor visible.
constexpr char takeSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25h";
// Attributes reset, wrap on, cursor visible, normal screen.
constexpr char restoreSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// The normal screen and what scrolled off it erased, the cursor at the top.
constexpr char wipeSequence[] = "\x1b[H\x1b[2J\x1b[3J";


// The last frame the console presented: its cells (the console's own store,
// which outlives the run) and cursor. A redraw and the last words of a run
// show it; the console presents before every wait and before the end, so it
// is what the screen holds then.
struct Frame {
    const uint16_t* cells;
    int column0;
    int row0;
};
Frame presented;

// --- output: one write() per frame ------------------------------------------------

char output[1 << 16];
size_t outputLength;
bool outputFailed;  // the terminal is gone: nothing more is written

void flushOutput() {
    if (outputLength > 0 && !outputFailed && !writeAll(outputFd, output, outputLength)) outputFailed = true;
    outputLength = 0;
}

void emit(const char* s, size_t n) {
    if (outputLength + n > sizeof output) flushOutput();
    memcpy(output + outputLength, s, n);
    outputLength += n;
}

void emitText(const char* s) { emit(s, strlen(s)); }

// The alternate screen, taken with the first frame that goes out.
void takeScreen() {
    if (screenTaken) return;
    screenTaken = 1;  // before the sequence goes out, so a signal meanwhile gives it back
    emitText(takeSequence);
}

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

int utf8Length(uint16_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; }

int utf8(uint16_t cp, char* s) { return cp437::toUtf8(cp, reinterpret_cast<uint8_t*>(s)); }

void emitGlyph(uint8_t c) {
    char s[3];
    emit(s, static_cast<size_t>(utf8(cp437::glyphOf(c), s)));
}

// --- what the terminal shows --------------------------------------------------------

constexpr uint32_t unknownCell = 0xFFFFFFFFu;
uint32_t shown[cellCount];  // character | attribute << 8, character 0 as a space
int termColumn = -1;        // the terminal's cursor, 0-based; -1 unknown
int termRow = -1;
constexpr int unknownColours = -1;
constexpr int ownColours = -2;  // just reset: the terminal's own colours, no blink
int termAttribute = unknownColours;
bool redrawNeeded;          // the terminal may show anything: draw every cell

uint32_t shownForm(uint16_t cell) {
    uint32_t c = cell & 0xFF;
    if (c == 0) c = ' ';  // character 0 is an empty cell
    return c | (cell & 0xFF00u);
}

// PC colour number to ANSI colour number: the PC counts blue, green, red as
// bits 0, 1, 2; ANSI the other way round.
constexpr uint8_t ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundCode(int a) {
    int f = a & 0x0F;
    return f < 8 ? 30 + ansiColour[f] : 90 + ansiColour[f - 8];
}
int backgroundCode(int a) { return 40 + ansiColour[(a >> 4) & 7]; }
bool blinks(int a) { return (a & 0x80) != 0; }

void setAttribute(int a) {
    if (a == termAttribute) return;
    emitText("\x1b[");
    bool first = true;
    auto part = [&first](int n) {
        if (!first) emitChar(';');
        emitNumber(n);
        first = false;
    };
    if (termAttribute < 0) {
        if (termAttribute == unknownColours) part(0);
        part(foregroundCode(a));
        part(backgroundCode(a));
        if (blinks(a)) part(5);
    } else {
        if (foregroundCode(a) != foregroundCode(termAttribute)) part(foregroundCode(a));
        if (backgroundCode(a) != backgroundCode(termAttribute)) part(backgroundCode(a));
        if (blinks(a) != blinks(termAttribute)) part(blinks(a) ? 5 : 25);
    }
    emitChar('m');
    termAttribute = a;
}

int digitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of "CSI n X" for a relative move by n.
int relativeMoveCost(int n) { return n == 1 ? 3 : 3 + digitCount(n); }

void emitSequence(int n, char final) {
    emitText("\x1b[");
    emitNumber(n);
    emitChar(final);
}

void emitRelativeMove(int n, char final) {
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

Way alongRow(int from, int column, int row) {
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
            uint32_t cell = shown[row * columns + c];
            if (cell == unknownCell || static_cast<int>(cell >> 8) != termAttribute) {
                cost = best.cost;
                break;
            }
            cost += utf8Length(cp437::glyphOf(static_cast<uint8_t>(cell & 0xFF)));
        }
        if (cost < best.cost) best = {Along::rewrite, cost};
    }
    return best;
}

void emitAlong(Way way, int from, int column, int row) {
    switch (way.how) {
    case Along::stay: break;
    case Along::carriageReturn: emitChar('\r'); break;
    case Along::absolute: emitSequence(column + 1, 'G'); break;
    case Along::forward: emitRelativeMove(column - from, 'C'); break;
    case Along::backward: emitRelativeMove(from - column, 'D'); break;
    case Along::backspaces:
        for (int c = column; c < from; ++c) emitChar('\b');
        break;
    case Along::rewrite:
        for (int c = from; c < column; ++c) emitGlyph(static_cast<uint8_t>(shown[row * columns + c] & 0xFF));
        break;
    }
}

// Moves the terminal's cursor to (column, row), 0-based, in the fewest
// bytes: an absolute position; or a change of row (up or down by some rows,
// to a row by its number, CR LF to the next), then a move along the row
// (to column 1 by CR, to a column by its number, forward or back by some
// columns, backspaces, or the cells in between written again).
void moveTo(int column, int row) {
    if (termRow == row && termColumn == column) return;

    enum class Across { absolute, stay, up, down, toRow, nextLine } how = Across::absolute;
    // CSI row;column H, the column left out where it is 1; CSI H for the top left.
    int best = 3 + (row > 0 || column > 0 ? digitCount(row + 1) : 0) + (column > 0 ? 1 + digitCount(column + 1) : 0);
    Way along = {Along::stay, 0};
    auto consider = [&](Across across, int acrossCost, int from) {
        Way a = alongRow(from, column, row);
        if (acrossCost + a.cost < best) {
            how = across;
            best = acrossCost + a.cost;
            along = a;
        }
    };
    if (termRow == row) {
        consider(Across::stay, 0, termColumn);
    } else {
        consider(Across::toRow, 3 + digitCount(row + 1), termColumn);  // CSI n d
        if (termRow >= 0) {
            int n = row > termRow ? row - termRow : termRow - row;
            consider(row > termRow ? Across::down : Across::up, relativeMoveCost(n), termColumn);
            if (row == termRow + 1) consider(Across::nextLine, 2, 0);
        }
    }

    int from = termColumn;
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
    case Across::up: emitRelativeMove(termRow - row, 'A'); break;
    case Across::down: emitRelativeMove(row - termRow, 'B'); break;
    case Across::toRow: emitSequence(row + 1, 'd'); break;
    case Across::nextLine:
        emitText("\r\n");
        from = 0;
        break;
    }
    if (how != Across::absolute) emitAlong(along, from, column, row);
    termColumn = column;
    termRow = row;
}

void forgetWhatIsShown() {
    for (uint32_t& c : shown) c = unknownCell;
    termColumn = -1;
    termRow = -1;
    termAttribute = unknownColours;
}

bool cellChanged(const uint16_t* cells, int i) { return shown[i] != shownForm(cells[i]); }

// The changed cells of columns [from, to) of a row.
void drawRow(const uint16_t* cells, int row, int from = 0, int to = columns) {
    for (int column = from; column < to; ++column) {
        int i = row * columns + column;
        if (!cellChanged(cells, i)) continue;
        uint32_t want = shownForm(cells[i]);
        moveTo(column, row);
        setAttribute(static_cast<int>(want >> 8));
        emitGlyph(static_cast<uint8_t>(want & 0xFF));
        shown[i] = want;
        // Without automatic wrap the cursor stays in the last column of
        // the terminal, which need not be column 80.
        termColumn = column + 1 < columns ? column + 1 : -1;
    }
}

// What the terminal shows of one row, and where its cursor and colours
// are, with the output written so far: a row drawn one way can be taken
// back and drawn another.
struct RowDrawn {
    uint32_t cells[columns];
    int column, row, attribute;
    size_t length;
};

void keep(RowDrawn& d, int row) {
    memcpy(d.cells, shown + row * columns, sizeof d.cells);
    d.column = termColumn;
    d.row = termRow;
    d.attribute = termAttribute;
    d.length = outputLength;
}

void takeBack(const RowDrawn& d, int row) {
    memcpy(shown + row * columns, d.cells, sizeof d.cells);
    termColumn = d.column;
    termRow = d.row;
    termAttribute = d.attribute;
    outputLength = d.length;
}

// The row where the cursor is to stand, and the cursor put there: its
// changed cells in order, or, when that writes fewer bytes, the changed
// cells just before the cursor's column last, so that the cursor, which
// usually stands after what was just written, needs no move of its own.
void drawCursorRow(const uint16_t* cells, int column, int row) {
    int lastRun = column;
    while (lastRun > 0 && cellChanged(cells, row * columns + lastRun - 1)) --lastRun;
    // Room for both ways, so that no flush comes in between.
    constexpr size_t rowBytesAtMost = columns * 32;
    if (outputLength + rowBytesAtMost > sizeof output) flushOutput();
    RowDrawn before;
    keep(before, row);
    drawRow(cells, row);
    moveTo(column, row);
    if (lastRun == column) return;
    size_t inOrder = outputLength - before.length;
    RowDrawn afterInOrder;
    keep(afterInOrder, row);
    char inOrderBytes[rowBytesAtMost];
    memcpy(inOrderBytes, output + before.length, inOrder);

    takeBack(before, row);
    drawRow(cells, row, 0, lastRun);
    drawRow(cells, row, column);
    drawRow(cells, row, lastRun, column);
    moveTo(column, row);
    if (outputLength - before.length <= inOrder) return;
    takeBack(afterInOrder, row);
    memcpy(output + before.length, inOrderBytes, inOrder);
}

// The changed cells, row by row, the cursor's row last.
void drawCells(const uint16_t* cells, int cursorColumn, int cursorRow) {
    if (redrawNeeded) {
        emitText("\x1b[0m\x1b[2J");  // whatever lies outside 80x25 in the terminal's own colours
        forgetWhatIsShown();
        termAttribute = ownColours;
        redrawNeeded = false;
    }
    for (int row = 0; row < rows; ++row)
        if (row != cursorRow) drawRow(cells, row);
    drawCursorRow(cells, cursorColumn, cursorRow);
}

// --- a terminal too small ---------------------------------------------------------

// The terminal's size; false when it is not known (not a terminal, or one
// that tells no size), in which case 80x25 is taken for granted. Asked at
// the first call and after each SIGWINCH, the terminal's word that it
// changed; remembered in between.
bool sizeKnown;
int knownWidth;
int knownHeight;

bool terminalSize(int& width, int& height) {
    if (sizeToAsk) {
        sizeToAsk = 0;  // before asking: a change meanwhile asks again
        struct winsize w;
        sizeKnown = outputIsTerminal && ioctl(outputFd, TIOCGWINSZ, &w) == 0 && w.ws_col != 0 && w.ws_row != 0;
        if (sizeKnown) {
            knownWidth = w.ws_col;
            knownHeight = w.ws_row;
        }
    }
    width = knownWidth;
    height = knownHeight;
    return sizeKnown;
}

bool tooSmall(int& width, int& height) { return terminalSize(width, height) && (width < columns || height < rows); }

void showTooSmall(int width, int height) {
    emitText("\x1b[0m\x1b[?7h\x1b[2J\x1b[H");  // wrapped, since the lines may be longer than the terminal
    emitText("Das Terminal mu\xC3\x9F mindestens 80\xC3\x97" "25 Zeichen gro\xC3\x9F sein.\r\n");
    emitText("Jetzt ist es ");
    emitNumber(width);
    emitText("\xC3\x97");
    emitNumber(height);
    emitText(" Zeichen gro\xC3\x9F.");
    flushOutput();
}

// Shows the message and waits until the terminal is large enough (or its
// size can no longer be told); the screen is then drawn anew.
void waitUntilLargeEnough() {
    takeScreen();
    int width, height;
    int shownWidth = -1, shownHeight = -1;
    while (tooSmall(width, height) && !outputFailed) {
        if (width != shownWidth || height != shownHeight) {
            showTooSmall(width, height);
            shownWidth = width;
            shownHeight = height;
        }
        sizeChanged = 0;
        struct timespec pause = {0, 100 * 1000 * 1000};  // a resize cuts it short
        nanosleep(&pause, nullptr);
    }
    if (shownWidth >= 0) emitText("\x1b[?7l");
    redrawNeeded = true;
}

// --- signals -------------------------------------------------------------------------

void onFatalSignal(int signalNumber) {
    terminalRestore();
    // The handler was reset to the default on entry: the signal now ends
    // the program as it would have without us.
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void onSizeChange(int) {
    sizeChanged = 1;
    sizeToAsk = 1;
}
void onContinue(int) { continued = 1; }

// Sets the handler; `old` (unless nullptr) gets the one it replaced, and is
// valid when the call returns true.
bool handle(int signalNumber, void (*handler)(int), int flags, struct sigaction* old = nullptr) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return sigaction(signalNumber, &action, old) == 0;
}

}  // namespace

bool signalEndsProgram(int signalNumber) {
    switch (signalNumber) {
    case SIGKILL: case SIGSTOP:                              // cannot be caught
    case SIGCHLD: case SIGURG: case SIGWINCH: case SIGCONT:  // ignored by default
    case SIGTSTP: case SIGTTIN: case SIGTTOU:                // stop, the terminal set again at SIGCONT
        return false;
    default: break;
    }
    // 32 and 33 belong to the C library's threads; SIGRTMIN is the first
    // real-time signal left to programs.
    return (signalNumber >= 1 && signalNumber < 32) || (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX);
}

void catchEndingSignals(void (*handler)(int)) {
    // A signal the program was started with ignored stays ignored. Each
    // handler is set in the same call that tells the old one, and an
    // ignored signal gets its old one back; signals wait meanwhile, so
    // none meets the handler in between.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int s = 1; s <= SIGRTMAX; ++s) {
        if (!signalEndsProgram(s)) continue;
        struct sigaction old;
        if (handle(s, handler, SA_RESETHAND | SA_NODEFER, &old) && old.sa_handler == SIG_IGN)
            sigaction(s, &old, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {

void watchSignals() {
    catchEndingSignals(onFatalSignal);
    handle(SIGTSTP, SIG_IGN, 0);
    handle(SIGPIPE, SIG_IGN, 0);  // a vanished reader is a failed write, no death
    handle(SIGWINCH, onSizeChange, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
}

void restoreAtExit() { terminalRestore(); }

void setRawModes() {
    if (!modesChanged) return;
    while (tcsetattr(inputFd, TCSANOW, &rawModes) != 0 && errno == EINTR) {
    }
}

// --- keys ----------------------------------------------------------------------------

KeyDecoder decoder;
uint8_t keyQueue[1024];  // filled only when empty, from at most 256 bytes
int queueHead;
int queueLength;
bool inputEnded;

// Bytes that were typed before the terminal was raw and are not read yet.
// The line discipline had them: an Enter among them arrives as a line feed
// when the terminal turned CR into LF, and goes back to the 13 it was.
int typedAheadLeft;
bool enterTurnedIntoLineFeed;

uint8_t asTyped(uint8_t byte) {
    if (typedAheadLeft == 0) return byte;
    --typedAheadLeft;
    return enterTurnedIntoLineFeed && byte == '\n' ? '\r' : byte;
}

// Called once the terminal is raw: everything in its input queue now was
// typed before (a line not ended included, which raw reading releases).
// True when the terminal echoed those keys on its screen.
bool noteTypedAhead() {
    int pending = 0;
    if (ioctl(inputFd, FIONREAD, &pending) != 0 || pending <= 0) return false;
    typedAheadLeft = pending;
    enterTurnedIntoLineFeed = (foundModes.c_iflag & ICRNL) != 0 && (foundModes.c_iflag & INLCR) == 0;
    return (foundModes.c_lflag & ECHO) != 0;
}

void queueKeys(const uint8_t* keys, int n) {
    for (int i = 0; i < n && queueLength < static_cast<int>(sizeof keyQueue); ++i)
        keyQueue[(queueHead + queueLength++) % sizeof keyQueue] = keys[i];
}

void endOfInput() {
    inputEnded = true;
    uint8_t keys[maxDecodedKeyBytes];
    queueKeys(keys, decodeKeyTimeout(decoder, keys));  // an Esc typed last still counts
}

// --- the last words after the end -------------------------------------------------

bool rowIsBlank(const uint16_t* cells, int row) {
    for (int c = 0; c < columns; ++c) {
        uint8_t ch = cells[row * columns + c] & 0xFF;
        if (ch != ' ' && ch != 0) return false;
    }
    return true;
}

// The text as UTF-8 and a line end.
void printLine(int fd, TextView text) {
    char line[255 * 3 + 1];
    size_t length = 0;
    for (uint16_t i = 0; i < text.length && i < 255; ++i)
        length += static_cast<size_t>(utf8(cp437::glyphOf(text.data[i]), line + length));
    line[length] = '\n';
    writeAll(fd, line, length + 1);
}

// The row's characters as UTF-8, without trailing blanks, and a line end.
void printRow(int fd, const uint16_t* cells, int row) {
    char line[columns * 3 + 1];
    size_t length = 0;
    size_t used = 0;  // up to the last non-blank character
    for (int c = 0; c < columns; ++c) {
        uint8_t ch = cells[row * columns + c] & 0xFF;
        length += static_cast<size_t>(utf8(cp437::glyphOf(ch), line + length));
        if (ch != ' ' && ch != 0) used = length;
    }
    line[used] = '\n';
    writeAll(fd, line, used + 1);
}

}  // namespace

// --- the console's platform operations ------------------------------------------------

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    // What the terminal showed cannot be read back: the lock starts on a
    // blank screen in light grey on black.
    for (int i = 0; i < cellCount; ++i) cells[i] = static_cast<uint16_t>(' ' | (lightGreyOnBlack << 8));
    *column0 = 0;
    *row0 = 0;

    started = true;
    inputIsTerminal = tcgetattr(inputFd, &foundModes) == 0;  // what isatty asks
    outputIsTerminal = isatty(outputFd) == 1;
    startKeyDecoder(decoder, !inputIsTerminal);
    watchSignals();
    atexit(restoreAtExit);

    if (inputIsTerminal) {
        rawModes = foundModes;
        rawModes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF |
                                                   PARMRK | INPCK);
        rawModes.c_iflag |= IGNBRK;
        rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
        rawModes.c_cc[VMIN] = 1;
        rawModes.c_cc[VTIME] = 0;
        // Every line end the lock writes is CR LF already: the terminal
        // passes its bytes on unchanged, instead of looking at each one (and
        // making CR CR LF of them).
        rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        modesChanged = 1;  // before the change, so a signal meanwhile sets them back
        setRawModes();
        // Their echo is on the normal screen, which comes back at the end:
        // it is wiped now, as no more keys are echoed.
        if (noteTypedAhead()) emitText(wipeSequence);
    }

    // Nothing is drawn yet: the alternate screen is taken with the first
    // frame that shows what the program drew, in the same write, so the
    // terminal never shows a blank frame before it.
    redrawNeeded = true;
}

void portDisableBreak() {
    handle(SIGINT, SIG_IGN, 0);
    handle(SIGQUIT, SIG_IGN, 0);
    handle(SIGTSTP, SIG_IGN, 0);
    handle(SIGHUP, SIG_IGN, 0);  // a terminal that is really gone shows as failed reads
    if (modesChanged) {
        rawModes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        setRawModes();
    }
}

void portPresent(const uint16_t* cells, int column0, int row0, bool) {
    presented = Frame{cells, column0, row0};
    if (!started) return;
    // A terminal too small keeps its message; the next wait waits for it to
    // grow (terminalCheck) and draws everything then, and the end of the
    // run does not wait at all.
    int width, height;
    if (tooSmall(width, height)) return;
    takeScreen();
    drawCells(cells, column0, row0);
    flushOutput();
}

void portBeep() {
    if (!started) return;
    emitChar('\a');
    flushOutput();
}

KeyRead portReadKey(uint8_t& key) {
    for (;;) {
        if (queueLength > 0) {
            key = keyQueue[queueHead];
            queueHead = (queueHead + 1) % static_cast<int>(sizeof keyQueue);
            --queueLength;
            return KeyRead::Key;
        }
        if (inputEnded) return KeyRead::InputEnded;
        terminalCheck();
        struct pollfd p = {inputFd, POLLIN, 0};
        int ready = poll(&p, 1, keyDecoderWaiting(decoder) ? escapeTimeoutMs : -1);
        if (ready < 0) {
            if (errno != EINTR && errno != EAGAIN) endOfInput();
            continue;
        }
        uint8_t keys[maxDecodedKeyBytes];
        if (ready == 0) {
            queueKeys(keys, decodeKeyTimeout(decoder, keys));
            continue;
        }
        uint8_t bytes[256];
        ssize_t n = read(inputFd, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) queueKeys(keys, decodeKeyByte(decoder, asTyped(bytes[i]), keys));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            endOfInput();  // end of input, or the terminal is gone (EIO)
        }
    }
}

// --- for the system services ----------------------------------------------------------

void terminalCheck() {
    if (!started) return;
    if (continued) {
        // Stopped and continued: the shell may have set its own modes.
        continued = 0;
        setRawModes();
        if (screenTaken) emitText(takeSequence);
        redrawNeeded = true;
    }
    if (sizeChanged) {
        sizeChanged = 0;
        redrawNeeded = true;  // a terminal may move or drop what it showed when resized
    }
    int width, height;
    if (tooSmall(width, height)) waitUntilLargeEnough();
    // Before the first frame there is nothing to repair: that frame is the
    // console's to present, once it has something to show.
    if (redrawNeeded && screenTaken) portPresent(presented.cells, presented.column0, presented.row0, true);
}

void terminalFinish(uint8_t, TextView report) {
    flushOutput();
    terminalRestore();

    if (report.length > 0) {
        printLine(errorFd, report);
    } else if (started && presented.cells != nullptr && !screenWasCleared()) {
        // The screen holds only what this run wrote (the installation
        // check's message): it stays readable on the normal screen.
        for (int row = 0; row < rows; ++row)
            if (!rowIsBlank(presented.cells, row)) printRow(outputFd, presented.cells, row);
    }
}

void terminalRestore() {
    if (screenTaken) {
        screenTaken = 0;
        writeAll(outputFd, restoreSequence, sizeof restoreSequence - 1);
    }
    if (modesChanged) {
        modesChanged = 0;
        // Keys typed during the run and not read would reach the shell,
        // echoed, or run there as a command (after a restart, too, as a
        // PC's keyboard is empty after one): thrown away while the terminal
        // still echoes nothing.
        tcflush(inputFd, TCIFLUSH);
        while (tcsetattr(inputFd, TCSANOW, &foundModes) != 0 && errno == EINTR) {
        }
    }
}
