// SCRDUMP.COM, a test helper: writes the 4000 bytes of the text screen
// (B800:0000, or B000:0000 in monochrome mode 7; character, then attribute,
// for each of the 80x25 cells), the cursor (column, row, 0-based) and the
// video mode as the BIOS keeps it (mode, columns, rows) to the file named
// on its command line: 4005 bytes.
// Usage: SCRDUMP D:\SCREEN.BIN
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
// The cells, the cursor word and the three bytes of the mode (the last
// word half used).
uint16_t dump[80 * 25 + 3];
constexpr uint16_t dumpBytes = 80 * 25 * 2 + 2 + 3;
char name[128];
}  // namespace

extern "C" [[noreturn]] void comMain() {
    // The command tail: its length at 80h, the text from 81h.
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    uint16_t n = 0;
    for (uint16_t i = 0; i < length && n < sizeof name - 1; ++i) {
        char c = static_cast<char>(farRead8(segment, static_cast<uint16_t>(0x81 + i)));
        if (c == ' ' || c == '\t' || c == '\r') continue;
        name[n++] = c;
    }
    name[n] = 0;
    farCopyWordsIn(dump, textScreenSegment(), 0, 80 * 25);
    Registers r{};
    r.ax = 0x0300;
    r.bx = 0;
    intcall(0x10, r);
    dump[80 * 25] = r.dx;  // low byte column, high byte row
    uint8_t* video = reinterpret_cast<uint8_t*>(dump + 80 * 25 + 1);
    video[0] = farRead8(0x0040, 0x49);
    video[1] = farRead8(0x0040, 0x4A);
    uint8_t lastRow = farRead8(0x0040, 0x84);  // rows - 1 (EGA and later; 0 before)
    video[2] = static_cast<uint8_t>(lastRow == 0 ? 25 : lastRow + 1);
    RecordFile file;
    uint16_t result = createRecordFile(file, name, dumpBytes);
    if (result == 0) result = writeRecord(file, reinterpret_cast<const uint8_t*>(dump));
    if (result == 0) result = closeRecordFile(file);
    Registers e{};
    e.ax = static_cast<uint16_t>(0x4C00 | (result & 0xFF));
    intcall(0x21, e);
    for (;;) {
    }
}
