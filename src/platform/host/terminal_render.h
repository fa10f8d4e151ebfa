// The renderer of the Linux terminal: the bytes that make a terminal show
// an 80x25 screen, given what it shows now. A pure function: it keeps no
// state of its own and does no input or output; the caller sends the bytes
// and keeps the view for the next frame.
//
// The bytes are plain ANSI/xterm sequences (no terminfo): cursor
// positioning, 16 colours, blink, code page 437 glyphs as UTF-8, automatic
// wrap off (the caller takes the screen with it). Only the cells that
// changed are written, each cursor move in the fewest bytes.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr int terminalColumns = 80;
constexpr int terminalRows = 25;
constexpr int terminalCellCount = terminalColumns * terminalRows;

// A screen to show: its cells (character | attribute << 8, character 0
// an empty cell) and the cursor, 0-based.
struct ScreenFrame {
    const uint16_t* cells;
    int column0;
    int row0;
};

// The terminal's size as it tells it; `known` false when it tells none,
// and then 80x25 is taken for granted.
struct TerminalSize {
    bool known;
    int width;
    int height;
};

// What the terminal shows, as far as the bytes sent to it tell.
struct TerminalView {
    uint32_t cells[terminalCellCount];  // character | attribute << 8, character 0 as a space
    int column;     // the cursor, 0-based; -1 unknown
    int row;
    int attribute;  // the colours in effect, or one of the two below
    bool stale;     // it may show anything: cleared and drawn whole next time
    int noticeWidth;   // the too-small notice shows this size; 0: no notice
    int noticeHeight;
    bool wrapping;     // the notice turned automatic wrap on
};

// A terminal of which nothing is known: the first frame clears it and
// draws every cell.
void startTerminalView(TerminalView& view);

// The terminal may have lost what it showed (a resize, a stop and
// continue): the next frame draws every cell again, and a terminal still
// too small gets its notice again.
void forgetTerminalView(TerminalView& view);

// True when the terminal tells a size below 80x25.
bool terminalTooSmall(TerminalSize size);

// The most bytes one frame takes: every cell changed, the cursor's row
// drawn twice (both ways are tried), each cell at most a cursor move
// (CSI 25;80H, 8 bytes), a colour change (CSI 0;97;47;5m, 12) and a glyph
// (3); and the sequences that clear the terminal first.
constexpr size_t terminalCellBytesAtMost = 24;
constexpr size_t terminalFrameBytesAtMost = (terminalCellCount + terminalColumns) * terminalCellBytesAtMost + 64;

// Bytes for the terminal. A frame needs terminalFrameBytesAtMost of room.
struct TerminalBytes {
    char data[1 << 16];
    size_t length;
};
static_assert(sizeof(TerminalBytes::data) >= terminalFrameBytesAtMost);

// The bytes, appended to `out`, that bring the terminal from `view` to
// showing `frame`; `view` then says what it shows. Nothing when it shows
// the frame already. A terminal too small gets, instead of the frame, a
// notice of the size needed and the size it has (once per size), and the
// next frame after it is drawn whole. Cannot fail.
void renderTerminal(const ScreenFrame& frame, TerminalSize size, TerminalView& view, TerminalBytes& out);
