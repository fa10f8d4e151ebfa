// MCBWALK.COM, a test helper: walks the kernel's chain of memory control
// blocks (INT 21h 52h: the first block's segment before the list of
// lists) and prints a line for each: "MCB ssss OWNER oooo BYTES n NAME x",
// the block's segment, its owner's PSP (0000 free), its size in bytes
// (without the block's own 16) and the name DOS 4 and later write into the
// block of a program (8 bytes at offset 8), then "ENDE". The test floppy's
// DOS has no MEM.
// Usage: MCBWALK
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/base/decimal.h"

namespace {
void out(const char* text) { writeToHandle(1, asciiView(text)); }
void hex(uint16_t n) {
    char digits[5];
    for (int i = 3; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[n & 15];
        n = static_cast<uint16_t>(n >> 4);
    }
    digits[4] = 0;
    out(digits);
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    Registers r{};
    r.ax = 0x5200;
    uint16_t lists = dosCallReturningSegment(r);
    uint16_t block = farRead16(lists, static_cast<uint16_t>(r.bx - 2));
    for (int guard = 0; guard < 1000; ++guard) {
        uint8_t kind = farRead8(block, 0);
        if (kind != 'M' && kind != 'Z') break;
        uint16_t owner = farRead16(block, 1);
        uint16_t paragraphs = farRead16(block, 3);
        out("MCB ");
        hex(block);
        out(" OWNER ");
        hex(owner);
        out(" BYTES ");
        char number[12];
        decimalText(static_cast<uint32_t>(paragraphs) * 16, number);
        out(number);
        out(" NAME ");
        char name[9];
        for (uint16_t i = 0; i < 8; ++i) {
            uint8_t c = farRead8(block, static_cast<uint16_t>(8 + i));
            name[i] = (c >= 33 && c < 127) ? static_cast<char>(c) : (c == 0 ? 0 : '?');
            if (c == 0) break;
            name[i + 1] = 0;
        }
        name[8] = 0;
        out(name[0] ? name : "-");
        out("\r\n");
        if (kind == 'Z') break;
        block = static_cast<uint16_t>(block + paragraphs + 1);
    }
    out("ENDE\r\n");
    endProgram(0);
}
