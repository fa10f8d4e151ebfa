// The lines of a text that a listing must draw (beginShownLines,
// nextShownLines), found without reading every line: one pass over the text
// in the platform's blocks, as large as the platform has them, looks at
// every byte up to the end of the text (the end of the file or the first
// character 26) once for that character and, where the first characters of
// a line lie, for the character that has the screen shown; it finds each
// block's last line end from the block's end backwards (a few bytes, unless
// the lines are long). The lines to give are then found backwards from
// where a group ends and copied out of the block. Over raw file operations
// (file_port.h) like the text files of files.cpp, whose line rule it
// follows.
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
constexpr uint8_t endOfFileMark = 26;
constexpr uint8_t cr = 13, lf = 10;

// Offsets within the file: 32 bits, as DOS has them (64-bit arithmetic is
// large in 16-bit code); a larger file is read line by line instead.
using Offset = uint32_t;
constexpr Offset none = 0xFFFFFFFF;

// The text, the listing's rule, the block and the pass over the text. The
// blocks start at `start` and every blockSize bytes after it; the pass
// reads them in turn, and a line that lies in an earlier one reads that one
// again.
struct Listing {
    int handle;
    Offset start;
    uint8_t stop, count, width;
    uint16_t blockSize;
    bool held;             // a block is in memory: the one at heldStart,
    Offset heldStart;      // heldLength bytes of it
    uint16_t heldLength;
    bool positionKnown;    // the handle stands at filePosition (a read
    Offset filePosition;   // there needs no seek)
    // The pass: its block, whether it has looked at the block yet (where
    // the text ends in it, its last line end), and what it knows of the
    // text.
    Offset passStart;
    bool passLooked;
    bool passAtEnd;        // the text ends in the pass's block, at textEnd
    uint16_t passLength;   // the block's bytes of the text
    uint16_t passLastEnd;  // its last line end; passLength when it has none
    bool passLastPair;     // that line end is the LF of a CR LF
    uint8_t passLastByte;  // the block's last byte
    Offset textEnd;
    Offset lineStartBefore;  // the start of the line the pass's block begins in
    bool pairBefore;         // the line end before it is the LF of a CR LF
    Offset firstNotGiven;    // the start of the first line no group gave
    Offset stopsFrom;        // `stop` is looked for from here on
    // After a group, the end of its last line (the one that holds `stop`)
    // is looked for from endSoughtFrom on; nothing more is given until it
    // is found.
    bool endSought;
    Offset endSoughtFrom;
};
Listing l;
// The line end met last: looked for first (the other then only after or
// before it), so that each kind of text needs short searches.
uint8_t likelyEnd = cr;

bool isLineEnd(uint8_t c) { return c == cr || c == lf; }
Offset blockAround(Offset at) { return at - (at - l.start) % l.blockSize; }

// The block that starts at `first` in memory.
uint16_t read(Offset first) {
    l.held = false;
    uint16_t result = l.positionKnown && l.filePosition == first ? 0 : portSeek(l.handle, first);
    l.positionKnown = false;
    uint16_t got = 0;
    if (result == 0) result = portReadIntoBlock(l.handle, 0, l.blockSize, got);
    if (result != 0) return result;
    l.positionKnown = l.held = true;
    l.filePosition = first + got;
    l.heldStart = first;
    l.heldLength = got;
    return 0;
}

inline uint16_t load(Offset first) { return l.held && l.heldStart == first ? 0 : read(first); }

inline uint16_t findLast(uint16_t from, uint16_t to, uint8_t c) {
    return static_cast<uint16_t>(from + portFindLastInBlock(from, static_cast<uint16_t>(to - from), c));
}

// Where in [from, to) of the block the last line end is, `to` when there is
// none; `pair` tells that it is the LF of a CR LF, the CR in the range too.
// The likely kind of line end is looked for first and the other only after
// it (an LF) or from just before it (a CR), so that a line costs two short
// searches in texts of every kind of line end.
uint16_t lastLineEndIn(uint16_t from, uint16_t to, bool& pair) {
    pair = false;
    if (likelyEnd == cr) {
        uint16_t c = findLast(from, to, cr);
        uint16_t n = findLast(c < to ? static_cast<uint16_t>(c + 1) : from, to, lf);
        if (n == to) return c;
        pair = c + 1 == n;
        if (!pair) likelyEnd = lf;
        return n;
    }
    uint16_t n = findLast(from, to, lf);
    uint16_t c = findLast(n < to && n > from ? static_cast<uint16_t>(n - 1) : n < to ? n : from, to, cr);
    if (c == to) return n;
    likelyEnd = cr;
    pair = n < to && c + 1 == n;
    return pair ? n : c;
}

// Where in [from, to) of the block the first line end is; `to` when there
// is none.
uint16_t firstLineEndIn(uint16_t from, uint16_t to) {
    uint8_t other = likelyEnd == cr ? lf : cr;
    uint16_t found = static_cast<uint16_t>(from + portFindInBlock(from, static_cast<uint16_t>(to - from), likelyEnd));
    uint16_t second = static_cast<uint16_t>(from + portFindInBlock(from, static_cast<uint16_t>(found - from), other));
    if (second == found) return found;
    likelyEnd = other;
    return second;
}

uint8_t heldByte(uint16_t at) {
    uint8_t c;
    portCopyFromBlock(&c, at, 1);
    return c;
}

// Up to `length` bytes of the file from `at` on into `to`, as far as the
// file has them: `copied`.
uint16_t copyText(Offset at, uint8_t* to, uint16_t length, uint16_t& copied) {
    // Mostly the bytes are in the block held.
    if (l.held && at >= l.heldStart && at - l.heldStart + length <= l.heldLength) {
        portCopyFromBlock(to, static_cast<uint16_t>(at - l.heldStart), length);
        copied = length;
        return 0;
    }
    copied = 0;
    while (copied < length) {
        Offset first = blockAround(at + copied);
        uint16_t result = load(first);
        if (result != 0) return result;
        uint16_t within = static_cast<uint16_t>(at + copied - first);
        if (within >= l.heldLength) break;
        uint16_t part = static_cast<uint16_t>(l.heldLength - within);
        if (part > length - copied) part = static_cast<uint16_t>(length - copied);
        portCopyFromBlock(to + copied, within, part);
        copied = static_cast<uint16_t>(copied + part);
    }
    return 0;
}

// copyText of bytes the text has: fewer is a read fault (the file became
// shorter).
uint16_t copyWhole(Offset at, uint8_t* to, uint16_t length) {
    uint16_t copied;
    uint16_t result = copyText(at, to, length, copied);
    return result == 0 && copied != length ? dosError::readFault : result;
}

uint16_t byteAt(Offset at, uint8_t& c) { return copyWhole(at, &c, 1); }

// The last line end in [from, to) (within what the pass has looked at), or
// none, and whether it is the LF of a CR LF: block by block backwards, down
// to the pass's block, before which it is the one before lineStartBefore.
uint16_t lastLineEnd(Offset from, Offset to, Offset& found, bool& pair) {
    found = none;
    pair = false;
    while (to > from) {
        if (to <= l.passStart && l.lineStartBefore <= to) {
            if (l.lineStartBefore > l.start && l.lineStartBefore > from) {
                found = l.lineStartBefore - 1;
                pair = l.pairBefore && found > from;
            }
            return 0;
        }
        Offset first = blockAround(to - 1);
        Offset low = first > from ? first : from;
        uint16_t result = load(first);
        if (result != 0) return result;
        uint16_t end = static_cast<uint16_t>(to - first);
        uint16_t at = lastLineEndIn(static_cast<uint16_t>(low - first), end, pair);
        if (at < end) {
            found = first + at;
            // An LF first in the block may be a CR LF's, its CR in the block before.
            uint8_t c = 0;
            if (at == 0 && found > from && heldByte(0) == lf) result = byteAt(found - 1, c);
            if (c == cr) pair = true;
            return result;
        }
        to = low;
    }
    return 0;
}

// The complete lines between firstNotGiven and `to` (a line start, or the
// end of the text), the last `count` of them, oldest first into lines and
// lengths: got of them.
uint16_t linesBefore(Offset to, uint8_t count, uint8_t* lines, uint8_t* lengths, uint8_t& got) {
    // Backwards, into the slots from the last one down: a line's text ends
    // where the text to look at ends or before the line end (CR LF, LF or
    // CR) it ends in, and starts after the line end before it.
    got = 0;
    const Offset low = l.firstNotGiven;
    Offset end = none, textEnd = to;
    bool pair = false;
    uint16_t result = to > low && count > 0 ? lastLineEnd(low, to, end, pair) : 0;
    if (result == 0 && end != none && end + 1 == to) {
        textEnd = pair ? end - 1 : end;
        result = lastLineEnd(low, textEnd, end, pair);
    }
    while (result == 0 && to > low && got < count) {
        Offset lineStart = end == none ? low : end + 1;
        uint8_t slot = static_cast<uint8_t>(count - ++got);
        lengths[slot] = textEnd - lineStart < l.width ? static_cast<uint8_t>(textEnd - lineStart) : l.width;
        result = copyWhole(lineStart, lines + slot * l.width, lengths[slot]);
        if (end == none) break;
        textEnd = pair ? end - 1 : end;
        if (result != 0 || got == count) break;
        // Mostly the lines before lie in the block held, their line ends
        // after its first byte (which may be half a CR LF): taken from there
        // at once, as far as they go.
        uint16_t within = static_cast<uint16_t>(textEnd - l.heldStart);
        uint16_t from = low > l.heldStart ? static_cast<uint16_t>(low - l.heldStart) : 0;
        if (l.held && textEnd >= l.heldStart && within <= l.heldLength) {
            got = static_cast<uint8_t>(got + portLinesBeforeInBlock(from, within, static_cast<uint8_t>(count - got),
                                                                     l.width, lines, lengths));
            textEnd = l.heldStart + within;
            if (got == count) break;
        }
        result = lastLineEnd(low, textEnd, end, pair);
    }
    if (result != 0 || got == count) return result;
    __builtin_memmove(lines, lines + (count - got) * l.width, got * l.width);
    __builtin_memmove(lengths, lengths + (count - got), got);
    return 0;
}

// The first look at the pass's block: where the text ends in it, and its
// last line end.
uint16_t lookAtPassBlock() {
    uint16_t result = load(l.passStart);
    if (result != 0) return result;
    l.passLength = portFindInBlock(0, l.heldLength, endOfFileMark);
    l.passAtEnd = l.passLength < l.heldLength || l.heldLength < l.blockSize;
    l.textEnd = l.passStart + l.passLength;
    l.passLastEnd = lastLineEndIn(0, l.passLength, l.passLastPair);
    if (l.passLastEnd == 0 && l.heldLength > 0 && heldByte(0) == lf && l.passLastByte == cr) l.passLastPair = true;
    if (l.heldLength > 0) l.passLastByte = heldByte(static_cast<uint16_t>(l.heldLength - 1));
    l.passLooked = true;
    return 0;
}

// The end of the last group's line in the pass's block: the first line end
// after its `stop`, the next line's start after it (a CR LF counting as
// one, its LF perhaps first in the next block).
uint16_t seekEndOfGiven() {
    uint16_t from = l.endSoughtFrom > l.passStart ? static_cast<uint16_t>(l.endSoughtFrom - l.passStart) : 0;
    if (l.passLastEnd == l.passLength || l.passLastEnd < from) return 0;
    Offset end = l.passStart + firstLineEndIn(from, l.passLength);
    l.endSought = false;
    uint8_t two[2] = {0, 0};
    uint16_t copied;
    uint16_t result = copyText(end, two, !l.passAtEnd || end + 1 < l.textEnd ? 2 : 1, copied);
    l.firstNotGiven = end + (two[0] == cr && two[1] == lf ? 2 : 1);
    l.stopsFrom = l.firstNotGiven;
    return result != 0 ? result : load(l.passStart);
}

// The next group with a line that holds `stop` into lines and lengths, or
// `found` false when the pass reached the end of the text without one.
uint16_t passOn(uint8_t* lines, uint8_t* lengths, uint8_t& got, bool& found) {
    found = false;
    for (;;) {
        uint16_t result = l.passLooked ? load(l.passStart) : lookAtPassBlock();
        if (result == 0 && l.endSought) result = seekEndOfGiven();
        if (result != 0) return result;
        // `stop` can only lie among the first `width` characters of a line:
        // up to that many after the block's last line end, or after the
        // start of the line the block begins in.
        Offset lastStart = l.passLastEnd < l.passLength ? l.passStart + l.passLastEnd + 1 : l.lineStartBefore;
        Offset limit = lastStart + l.width - l.passStart;
        uint16_t to = lastStart + l.width <= l.passStart ? 0 : limit < l.passLength ? static_cast<uint16_t>(limit) : l.passLength;
        uint16_t from = l.stopsFrom > l.passStart ? static_cast<uint16_t>(l.stopsFrom - l.passStart) : 0;
        while (!l.endSought && from < to) {
            uint16_t at = static_cast<uint16_t>(from + portFindInBlock(from, static_cast<uint16_t>(to - from), l.stop));
            if (at == to) break;
            // Its line: from the line end before it, or from before the block.
            uint16_t back = at > l.width ? static_cast<uint16_t>(at - l.width) : 0;
            bool pair;
            uint16_t end = lastLineEndIn(back, at, pair);
            Offset lineStart = end < at ? l.passStart + end + 1 : back > 0 ? none : l.lineStartBefore;
            if (lineStart == none || l.passStart + at - lineStart >= l.width) {
                // Too far into its line to be shown: on after the line's end.
                from = static_cast<uint16_t>(firstLineEndIn(at, l.passLength) + 1);
                continue;
            }
            // The group: the lines not given before its line, then the line
            // up to its end, the text's end or the width.
            if (lineStart < l.firstNotGiven) lineStart = l.firstNotGiven;
            result = linesBefore(lineStart, static_cast<uint8_t>(l.count - 1), lines, lengths, got);
            uint8_t* text = lines + got * l.width;
            Offset room = (l.passAtEnd ? l.textEnd : none) - lineStart;
            uint16_t length = 0;
            if (result == 0) result = copyText(lineStart, text, room < l.width ? static_cast<uint16_t>(room) : l.width, length);
            for (uint16_t i = 0; i < length; ++i)
                if (isLineEnd(text[i]) || text[i] == endOfFileMark) length = i;
            lengths[got++] = static_cast<uint8_t>(length);
            l.endSought = true;
            l.endSoughtFrom = l.passStart + at;
            found = true;
            return result;
        }
        if (l.passAtEnd) return 0;
        if (l.passLastEnd < l.passLength) l.pairBefore = l.passLastPair;
        l.lineStartBefore = lastStart;
        l.passStart += l.blockSize;
        l.passLooked = false;
    }
}
}  // namespace

uint16_t beginShownLines(TextFile& f, uint8_t stop, uint8_t count, uint8_t width, bool& taken) {
    taken = false;
    if (!portHandleIsOpen(f.handle)) return dosError::invalidHandle;
    // Where the reader stands: the file's position less what its buffer
    // holds unread.
    FileOffset position, size;
    uint16_t result = portPositionAndSize(f.handle, position, size);
    if (result != 0 || size > 0xFFFFFFFFu) return result;
    // Without a block the text is read line by line.
    uint16_t blockSize = portBlockSize();
    if (blockSize == 0 || width == 0 || count == 0) return 0;
    l = Listing{};
    l.handle = f.handle;
    l.blockSize = blockSize;
    l.start = l.passStart = l.lineStartBefore = l.firstNotGiven = l.stopsFrom =
        static_cast<Offset>(position) - static_cast<uint16_t>(f.bufferLength - f.bufferPos);
    l.stop = stop;
    l.count = count < maxTailLines ? count : maxTailLines;
    l.width = width;
    taken = true;
    return 0;
}

uint16_t nextShownLines(TextFile& f, uint8_t* lines, uint8_t* lengths, uint8_t& got, bool& last) {
    got = 0;
    last = false;
    bool found;
    uint16_t result = passOn(lines, lengths, got, found);
    if (result != 0 || found) return result;
    // The end of the text: the last lines after the last group's, unless
    // its line is the text's last.
    last = true;
    if (!l.endSought) result = linesBefore(l.textEnd, l.count, lines, lengths, got);
    if (result != 0) return result;
    // The reader goes on at the end of the text.
    f.bufferLength = 0;
    f.bufferPos = 0;
    f.endOfData = false;
    return portSeek(f.handle, l.textEnd);
}
