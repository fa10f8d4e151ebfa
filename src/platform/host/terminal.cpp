// The console of the Linux program: the 80x25 cell store drawn in a
// terminal, keys read raw.
//
// The terminal keeps a view of what it shows (terminal_render.h), so a
// frame writes only the cells that changed, and the whole frame goes out
// in one write(). A terminal smaller than 80x25 gets a message instead of
// the screen until it is large enough again.
//
// The keyboard is raw: no echo, no line editing, no signal keys once the
// break key is off, Enter 13 (terminal_keys.h). Keys typed before the
// terminal was raw reach the prompt as typed, as a PC's keyboard buffer
// keeps them; keys typed while the terminal was too small, and the lock
// not to be seen, are thrown away when it is large enough; keys not read
// by the end of the run are thrown away, and nothing typed stays readable
// on the terminal. When standard input ends
// or fails (the terminal is gone), the console says so, and the lock ends
// with a run-time error stop, never with exit status 0.
//
// The terminal is given back as it was found on every way out: the end of
// the program, the cold restart, and a fatal signal (terminal_modes.h).
//
// Standard input and output need not be a terminal: keys are then read from
// whatever standard input is (LF counting as Enter), and the screen goes to
// standard output all the same.
#include "src/platform/host/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "src/platform/console_port.h"
#include "src/platform/host/terminal_keys.h"
#include "src/platform/host/terminal_modes.h"
#include "src/platform/host/terminal_output.h"
#include "src/platform/host/terminal_render.h"

namespace {

constexpr int columns = terminalColumns;
constexpr int rows = terminalRows;
constexpr int outputFd = 1;
constexpr int errorFd = 2;
constexpr uint8_t lightGreyOnBlack = 0x07;

// The lock writes CR LF itself and places its own cursor; Ctrl-C and the
// other signal keys work until the break key is turned off; keys typed
// before the lock started are the first it reads.
constexpr TerminalUse lockUse = {.outputProcessing = false, .signalKeys = true, .keepTypedAhead = true};

// The normal screen and what scrolled off it erased, the cursor at the top.
constexpr char wipeSequence[] = "\x1b[H\x1b[2J\x1b[3J";

bool started;  // the console took the terminal (if there is one)
bool outputIsTerminal;
volatile sig_atomic_t sizeChanged;   // SIGWINCH came: draw everything again
volatile sig_atomic_t sizeToAsk = 1; // SIGWINCH came: ask for the size again
volatile sig_atomic_t continued;     // SIGCONT came

// The last frame the console presented: its cells (the console's own store,
// which outlives the run), cursor, and whether the screen had been cleared.
// A redraw and the last words of a run show it; the console presents before
// every wait and before the end, so it is what the screen holds then.
ScreenFrame presented;
bool presentedCleared;

TerminalView view;  // what the terminal shows

// --- output: one write() per frame ------------------------------------------------

TerminalBytes output;
bool outputFailed;  // the terminal is gone: nothing more is written

void flushOutput() {
    if (output.length > 0 && !outputFailed && !writeAll(outputFd, output.data, output.length)) outputFailed = true;
    output.length = 0;
}

// Room for a frame after what waits to go out with it.
void makeRoomForAFrame() {
    if (output.length + terminalFrameBytesAtMost > sizeof output.data) flushOutput();
}

void queueOutput(const char* s, size_t n) {
    if (output.length + n > sizeof output.data) flushOutput();
    for (size_t i = 0; i < n; ++i) output.data[output.length++] = s[i];
}

void queueOutputText(const char* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    queueOutput(s, n);
}

// The alternate screen, taken with the first frame that goes out.
void takeScreen() {
    if (screenTaken()) return;
    noteScreenTaken();  // before the sequence goes out, so a signal meanwhile gives it back
    queueOutputText(takeScreenSequence);
}

// --- the terminal's size ------------------------------------------------------------

// Asked at the first call and after each SIGWINCH, the terminal's word that
// it changed; remembered in between. Not known when the output is no
// terminal or one that tells no size.
TerminalSize knownSize;

TerminalSize terminalSize() {
    if (sizeToAsk) {
        sizeToAsk = 0;  // before asking: a change meanwhile asks again
        struct winsize w;
        knownSize.known = outputIsTerminal && ioctl(outputFd, TIOCGWINSZ, &w) == 0 && w.ws_col != 0 && w.ws_row != 0;
        if (knownSize.known) {
            knownSize.width = w.ws_col;
            knownSize.height = w.ws_row;
        }
    }
    return knownSize;
}

// The notice, and a wait until the terminal is large enough (or its size
// can no longer be told); the next frame is drawn whole. The keys typed
// meanwhile were typed without the lock in sight (a Ctrl-C, an Esc, a q to
// get away from the notice): they are thrown away, as the notice says,
// and do not become the start of a password.
void waitUntilLargeEnough() {
    takeScreen();
    for (TerminalSize size; terminalTooSmall(size = terminalSize()) && !outputFailed;) {
        makeRoomForAFrame();
        renderTerminal(presented, size, view, output);
        flushOutput();
        sizeChanged = 0;
        struct timespec pause = {0, 100 * 1000 * 1000};  // a resize cuts it short
        nanosleep(&pause, nullptr);
    }
    dropTypedKeys();
}

// --- signals ---------------------------------------------------------------------------

void onSizeChange(int) {
    sizeChanged = 1;
    sizeToAsk = 1;
}
void onContinue(int) { continued = 1; }

// --- the last words after the end -------------------------------------------------

bool rowIsBlank(const uint16_t* cells, int row) {
    for (int c = 0; c < columns; ++c) {
        uint8_t ch = cells[row * columns + c] & 0xFF;
        if (ch != ' ' && ch != 0) return false;
    }
    return true;
}

// The report's glyphs as UTF-8 and a line end.
void printLine(int fd, TextView text) {
    char line[255 * 3 + 1];
    size_t length = glyphsAsUtf8(text.data, text.length < 255 ? text.length : 255, line);
    line[length] = '\n';
    writeAll(fd, line, length + 1);
}

// The row's characters as UTF-8, without trailing blanks, and a line end.
void printRow(int fd, const uint16_t* cells, int row) {
    uint8_t characters[columns];
    int used = 0;  // up to the last non-blank character
    for (int c = 0; c < columns; ++c) {
        characters[c] = cells[row * columns + c] & 0xFF;
        if (characters[c] != ' ' && characters[c] != 0) used = c + 1;
    }
    char line[columns * 3 + 1];
    size_t length = glyphsAsUtf8(characters, static_cast<size_t>(used), line);
    line[length] = '\n';
    writeAll(fd, line, length + 1);
}

}  // namespace

// --- the console's platform operations ------------------------------------------------

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    // What the terminal showed cannot be read back: the lock starts on a
    // blank screen in light grey on black.
    for (int i = 0; i < terminalCellCount; ++i) cells[i] = static_cast<uint16_t>(' ' | (lightGreyOnBlack << 8));
    *column0 = 0;
    *row0 = 0;

    started = true;
    outputIsTerminal = isatty(outputFd) == 1;
    restoreTerminalOnEveryEnd();
    ignoreSignal(SIGTSTP);
    ignoreSignal(SIGPIPE);  // a vanished reader is a failed write, no death
    handleSignal(SIGWINCH, onSizeChange);
    handleSignal(SIGCONT, onContinue);

    TypedAhead typedAhead;
    bool inputIsTerminal = takeTerminal(lockUse, typedAhead);
    startTerminalKeys(!inputIsTerminal, typedAhead);
    // Their echo is on the normal screen, which comes back at the end: it
    // is wiped now, as no more keys are echoed.
    if (typedAhead.bytes > 0 && typedAhead.echoed) queueOutputText(wipeSequence);

    // Nothing is drawn yet: the alternate screen is taken with the first
    // frame that shows what the program drew, in the same write, so the
    // terminal never shows a blank frame before it.
    startTerminalView(view);
}

void portDisableBreak() { terminalSignalKeysOff(); }

void portPresent(const uint16_t* cells, int column0, int row0, bool, bool cleared) {
    presented = ScreenFrame{cells, column0, row0};
    presentedCleared = cleared;
    if (!started) return;
    // A terminal too small keeps its message; the next wait waits for it to
    // grow (terminalCheck) and draws everything then, and the end of the
    // run does not wait at all.
    TerminalSize size = terminalSize();
    if (terminalTooSmall(size)) return;
    takeScreen();
    makeRoomForAFrame();
    renderTerminal(presented, size, view, output);
    flushOutput();
}

void portBeep() {
    if (!started) return;
    queueOutput("\a", 1);
    flushOutput();
}

KeyRead portReadKey(uint8_t& key) { return readTerminalKey(key, terminalCheck); }

// --- for the system services ----------------------------------------------------------

void terminalCheck() {
    if (!started) return;
    if (continued) {
        // Stopped and continued: the shell may have set its own modes.
        continued = 0;
        setTerminalModesAgain();
        if (screenTaken()) queueOutputText(takeScreenSequence);
        forgetTerminalView(view);
    }
    if (sizeChanged) {
        sizeChanged = 0;
        forgetTerminalView(view);  // a terminal may move or drop what it showed when resized
    }
    if (terminalTooSmall(terminalSize())) waitUntilLargeEnough();
    // Before the first frame there is nothing to repair: that frame is the
    // console's to present, once it has something to show.
    if (view.stale && screenTaken()) portPresent(presented.cells, presented.column0, presented.row0, true, presentedCleared);
}

void terminalFinish(TextView report) {
    flushOutput();
    terminalRestore();

    if (report.length > 0) {
        printLine(errorFd, report);
    } else if (started && presented.cells != nullptr && !presentedCleared) {
        // The screen holds only what this run wrote (the installation
        // check's message): it stays readable on the normal screen.
        for (int row = 0; row < rows; ++row)
            if (!rowIsBlank(presented.cells, row)) printRow(outputFd, presented.cells, row);
    }
}
