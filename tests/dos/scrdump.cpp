// SCRDUMP.COM, a test helper: writes the 4000 bytes of the text screen at
// B800:0000 (character, then attribute, for each of the 80x25 cells) and
// the cursor (column, row, 0-based) to the file named on its command line.
// Usage: SCRDUMP D:\SCREEN.BIN
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
uint16_t cells[80 * 25 + 1];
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
    farCopyWordsIn(cells, 0xB800, 0, 80 * 25);
    Registers r{};
    r.ax = 0x0300;
    r.bx = 0;
    intcall(0x10, r);
    cells[80 * 25] = r.dx;  // low byte column, high byte row
    RecordFile file;
    uint16_t result = createRecordFile(file, name, sizeof cells);
    if (result == 0) result = writeRecord(file, reinterpret_cast<const uint8_t*>(cells));
    if (result == 0) result = closeRecordFile(file);
    Registers e{};
    e.ax = static_cast<uint16_t>(0x4C00 | (result & 0xFF));
    intcall(0x21, e);
    for (;;) {
    }
}
