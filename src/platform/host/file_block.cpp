// The block of file_port.h on Linux and on the simulated machine: an array
// of the program's own memory, searched with memchr and memrchr.
#include <string.h>

#include "src/platform/file_port.h"

namespace {
// The size the tests of the last lines take for the pieces a text is read
// in (a line across two of them, a mark first in the second).
constexpr uint16_t blockSize = 4096;
uint8_t block[blockSize];
}  // namespace

uint16_t portBlockSize() { return blockSize; }

uint16_t portReadIntoBlock(int handle, uint16_t at, uint16_t count, uint16_t& got) {
    return portReadBytes(handle, block + at, count, got);
}

uint16_t portFindInBlock(uint16_t at, uint16_t count, uint8_t value) {
    const void* found = memchr(block + at, value, count);
    return found != nullptr ? static_cast<uint16_t>(static_cast<const uint8_t*>(found) - (block + at)) : count;
}

uint16_t portFindLastInBlock(uint16_t at, uint16_t count, uint8_t value) {
    const void* found = memrchr(block + at, value, count);
    return found != nullptr ? static_cast<uint16_t>(static_cast<const uint8_t*>(found) - (block + at)) : count;
}

void portCopyFromBlock(uint8_t* to, uint16_t at, uint16_t count) { memcpy(to, block + at, count); }

uint8_t portLinesBeforeInBlock(uint16_t at, uint16_t& end, uint8_t most, uint8_t width, uint8_t* lines,
                               uint8_t* lengths) {
    uint8_t given = 0;
    uint16_t lineEnd = end;
    while (given < most) {
        while (lineEnd > at && block[lineEnd - 1] != '\r' && block[lineEnd - 1] != '\n') --lineEnd;
        if (lineEnd <= at + 1) break;
        uint16_t start = lineEnd--;
        uint8_t slot = static_cast<uint8_t>(most - ++given);
        lengths[slot] = static_cast<uint8_t>(end - start < width ? end - start : width);
        memcpy(lines + slot * width, block + start, lengths[slot]);
        if (block[lineEnd] == '\n' && block[lineEnd - 1] == '\r') --lineEnd;
        end = lineEnd;
    }
    return given;
}
