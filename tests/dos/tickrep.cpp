// TICKREP.COM, a benchmark helper: appends the BIOS tick count (18.2 ticks
// a second, counted since midnight) as one line to TICKS.TXT in the
// current directory, creating the file when it is missing. Run before and
// after another program, it times that program inside the emulated machine.
#include "src/base/decimal.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

extern "C" [[noreturn]] void comMain() {
    uint8_t line[12];
    uint16_t length = decimalDigits(farRead32(0x40, 0x6C), line);
    TextFile file;
    if (openForAppend(file, "TICKS.TXT") != 0) mustSucceed(createTextFile(file, "TICKS.TXT"));
    mustSucceed(writeTextLine(file, TextView{line, length}));
    mustSucceed(closeTextFile(file));
    exitProgram(0);
}
