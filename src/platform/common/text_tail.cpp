// The last lines of a text file without reading every line: one pass over
// the text in large blocks finds where it ends (the end of the file or the
// first character 26) and whether a given character occurs before that,
// then the lines are found backwards from the end. Over raw file
// operations (file_port.h) like the text files of files.cpp, whose line
// rule it follows; the blocks are read into the platform's block, as large
// as the platform has it.
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
constexpr uint8_t endOfFileMark = 26;

// Offsets within the file: 32 bits, as DOS has them (64-bit arithmetic is
// large in 16-bit code); a larger file is read line by line instead.
using Offset = uint32_t;

// The file read and where its text starts.
int handle;
Offset start;

// The block: blockSize bytes, of which the file's bytes from blockStart on
// are held, blockLength of them.
uint16_t blockSize;
Offset blockStart;
uint16_t blockLength;

bool inBlock(Offset offset) { return offset >= blockStart && offset - blockStart < blockLength; }

uint16_t readBlock(Offset from, uint16_t length) {
    blockStart = from;
    blockLength = 0;
    uint16_t result = portSeek(handle, from);
    if (result == 0) result = portReadIntoBlock(handle, 0, length, blockLength);
    if (result == 0 && blockLength != length) result = 30;  // read fault: the file became shorter
    return result;
}

// The text reader reads on at `position` with an empty buffer.
uint16_t restartText(TextFile& f, Offset position) {
    f.bufferLength = 0;
    f.bufferPos = 0;
    f.endOfData = false;
    return portSeek(f.handle, position);
}

// The byte at `offset` (start <= offset < end), reading backwards: a byte
// outside the block brings in the block that ends just after it.
uint16_t byteAt(Offset offset, uint8_t& c) {
    if (!inBlock(offset)) {
        Offset from = offset + 1 > start + blockSize ? offset + 1 - blockSize : start;
        uint16_t result = readBlock(from, static_cast<uint16_t>(offset + 1 - from));
        if (result != 0) return result;
    }
    portCopyFromBlock(&c, static_cast<uint16_t>(offset - blockStart), 1);
    return 0;
}

bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

// The pass over the text from `start`: where it ends, and whether `stop`
// occurs before that.
uint16_t findEnd(uint8_t stop, Offset& end, bool& stopFound) {
    stopFound = false;
    Offset at = start;
    uint16_t result = portSeek(handle, start);
    for (;;) {
        uint16_t got = 0;
        if (result == 0) result = portReadIntoBlock(handle, 0, blockSize, got);
        if (result != 0) return result;
        blockStart = at;
        blockLength = got;
        uint16_t length = portFindInBlock(0, got, endOfFileMark);
        if (portFindInBlock(0, length, stop) < length) {
            stopFound = true;
            return 0;
        }
        at += length;
        if (length < got || got < blockSize) break;
    }
    // The block holds the end of the text, where the lines are looked for
    // first.
    end = at;
    return 0;
}

// The last `count` lines of the text from `start` to `end`, as tailLines
// describes them.
uint16_t collectLines(Offset end, uint8_t count, uint8_t width, uint8_t* lines, uint8_t* lengths, uint8_t& got) {
    // The starts and ends of the lines, newest first, found backwards:
    // each line ends where the text to look at ends, or at the line end
    // (CR LF, LF or CR) it ends in, and starts after the line end before.
    Offset starts[maxTailLines], ends[maxTailLines];
    if (count > maxTailLines) count = maxTailLines;
    got = 0;
    uint16_t result = 0;
    Offset at = end;
    while (result == 0 && at > start && got < count) {
        uint8_t c;
        Offset lineEnd = at;
        result = byteAt(at - 1, c);
        if (result == 0 && isLineEnd(c)) {
            lineEnd = at - 1;
            if (c == '\n' && lineEnd > start) {
                result = byteAt(lineEnd - 1, c);
                if (result == 0 && c == '\r') lineEnd = lineEnd - 1;
            }
        }
        Offset lineStart = lineEnd;
        while (result == 0 && lineStart > start) {
            result = byteAt(lineStart - 1, c);
            if (result != 0 || isLineEnd(c)) break;
            lineStart = lineStart - 1;
        }
        starts[got] = lineStart;
        ends[got] = lineEnd;
        ++got;
        at = lineStart;
    }
    // Oldest first, each cut to `width` characters.
    for (uint8_t i = 0; result == 0 && i < got; ++i) {
        uint8_t n = static_cast<uint8_t>(got - 1 - i);
        Offset length = ends[n] - starts[n];
        uint8_t kept = length < width ? static_cast<uint8_t>(length) : width;
        lengths[i] = kept;
        if (kept == 0) continue;
        // Mostly the line is still in the block the search ended with.
        if (!inBlock(starts[n]) || !inBlock(starts[n] + kept - 1)) result = readBlock(starts[n], kept);
        if (result == 0) portCopyFromBlock(lines + i * width, static_cast<uint16_t>(starts[n] - blockStart), kept);
    }
    return result;
}
}  // namespace

uint16_t tailLines(TextFile& f, uint8_t stop, uint8_t count, uint8_t width, uint8_t* lines, uint8_t* lengths,
                   uint8_t& got, bool& taken) {
    got = 0;
    taken = false;
    if (!portHandleIsOpen(f.handle)) return dosError::invalidHandle;
    // Where the reader stands: the file's position less what its buffer
    // holds unread.
    FileOffset position, size;
    uint16_t result = portPositionAndSize(f.handle, position, size);
    if (result != 0 || size > 0xFFFFFFFFu) return result;
    // Without a block the text is read line by line.
    blockSize = portBlockSize();
    if (blockSize == 0) return 0;
    handle = f.handle;
    start = static_cast<Offset>(position) - static_cast<uint16_t>(f.bufferLength - f.bufferPos);
    Offset end = start;
    bool stopFound = false;
    result = findEnd(stop, end, stopFound);
    if (result == 0 && !stopFound) result = collectLines(end, count, width, lines, lengths, got);
    if (result != 0 || stopFound) {
        got = 0;
        return restartText(f, start);
    }
    taken = true;
    return restartText(f, end);
}
