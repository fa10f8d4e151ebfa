// The block of file_port.h on DOS: 60 KiB in the 64 KiB segment above the
// program's own. DOS gives a .COM program the largest piece of free memory
// it has, from the program segment prefix up to the segment named at its
// offset 2; the block is taken from that memory when it reaches far enough,
// and there is no block otherwise. None of the program's own segment goes
// to it. The file is read into it by DOS directly (DS:DX pointing there)
// and searched with REPNE SCASB (machine.h).
#include "src/platform/dos/machine.h"
#include "src/platform/file_port.h"

namespace {
constexpr uint16_t blockBytes = 0xF000;  // 60 KiB: whole sectors and clusters, read in one call

// The block's segment, found by portBlockSize; 0 when there is none.
uint16_t segment;
}  // namespace

uint16_t portBlockSize() {
    uint16_t own = programSegment();
    uint32_t above = uint32_t{own} + 0x1000;
    uint16_t memoryEnd = farRead16(own, 2);
    segment = above + blockBytes / 16 <= memoryEnd ? static_cast<uint16_t>(above) : 0;
    return segment != 0 ? blockBytes : 0;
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

void portCopyFromBlock(uint8_t* to, uint16_t at, uint16_t count) { farCopyBytesIn(to, segment, at, count); }
