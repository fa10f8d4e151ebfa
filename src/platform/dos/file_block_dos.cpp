// The block of file_port.h on DOS: up to 60 KiB in the memory above the
// program's own 64 KiB segment. DOS gives a .COM program the largest piece
// of free memory it has, from the program segment prefix up to the segment
// named at its offset 2; the block is what of that memory lies beyond the
// program's segment, at most 60 KiB and in whole 512-byte sectors, and
// there is none when that is less than 4 KiB. None of the program's own
// segment goes to it. The file is read into it by DOS directly (DS:DX
// pointing there) and searched with REPNE SCASB (machine.h), forwards or
// backwards.
#include "src/platform/dos/machine.h"
#include "src/platform/file_port.h"

namespace {
constexpr uint16_t largestBlock = 0xF000;  // 60 KiB: whole sectors and clusters, read in one call
constexpr uint16_t smallestBlock = 0x1000;  // less is read line by line
constexpr uint16_t paragraphsPerSector = 512 / 16;

// The block's segment, found by portBlockSize; 0 when there is none.
uint16_t segment;

// The line end met last (CR or LF), looked for first: the lines of a text
// with one kind of line end cost two short searches each.
uint8_t likelyEnd = 13;
}  // namespace

uint16_t portBlockSize() {
    uint16_t own = programSegment();
    uint32_t above = uint32_t{own} + 0x1000;
    uint16_t memoryEnd = farRead16(own, 2);
    uint32_t paragraphs = memoryEnd > above ? memoryEnd - above : 0;
    if (paragraphs > largestBlock / 16) paragraphs = largestBlock / 16;
    paragraphs -= paragraphs % paragraphsPerSector;
    segment = paragraphs * 16 >= smallestBlock ? static_cast<uint16_t>(above) : 0;
    return segment != 0 ? static_cast<uint16_t>(paragraphs * 16) : 0;
}

// DOS read (3Fh) with DS:DX at the block.
uint16_t portReadIntoBlock(int handle, uint16_t at, uint16_t count, uint16_t& got) {
    got = 0;
    if (!portHandleIsOpen(handle) || segment == 0) return dosError::invalidHandle;
    Registers r{};
    r.ax = 0x3F00;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = count;
    r.dx = at;
    dosCallWithDataSegment(r, segment);
    if (r.carry) return r.ax;
    got = r.ax;
    return 0;
}

uint16_t portFindInBlock(uint16_t at, uint16_t count, uint8_t value) {
    return farFindByte(segment, at, count, value);
}

uint16_t portFindLastInBlock(uint16_t at, uint16_t count, uint8_t value) {
    return farFindLastByte(segment, at, count, value);
}

void portCopyFromBlock(uint8_t* to, uint16_t at, uint16_t count) { farCopyBytesIn(to, segment, at, count); }

// In machine code: lines_back_dos.S.
extern "C" uint16_t linesBackInSegment(uint16_t segment, uint16_t at, uint16_t* end, uint8_t* slots,
                                       uint8_t* lengths, uint16_t width, uint16_t most, uint8_t* likely);

uint8_t portLinesBeforeInBlock(uint16_t at, uint16_t& end, uint8_t most, uint8_t width, uint8_t* lines,
                               uint8_t* lengths) {
    return static_cast<uint8_t>(
        linesBackInSegment(segment, at, &end, lines + most * width, lengths + most, width, most, &likelyEnd));
}
