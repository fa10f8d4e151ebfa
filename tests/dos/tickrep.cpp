// TICKREP.COM, a benchmark helper: appends the BIOS tick count (18.2 ticks
// a second, counted since midnight) and the timer clocks since that tick
// began (1,193,182 a second) as one line to TICKS.TXT in the current
// directory, creating the file when it is missing. Run before and
// after another program, it times that program inside the emulated machine.
#include "src/base/decimal.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

extern "C" [[noreturn]] void comMain() {
    uint32_t ticks;
    uint16_t clocks;
    timerReading(ticks, clocks);
    uint8_t line[24];
    uint16_t length = decimalDigits(ticks, line);
    line[length++] = ' ';
    length = static_cast<uint16_t>(length + decimalDigits(clocks, line + length));
    TextFile file;
    if (openForAppend(file, "TICKS.TXT") != 0) mustSucceed(createTextFile(file, "TICKS.TXT"));
    mustSucceed(writeTextLine(file, TextView{line, length}));
    mustSucceed(closeTextFile(file));
    exitProgram(0);
}
