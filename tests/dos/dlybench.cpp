// DLYBENCH.COM, a benchmark helper: DLYBENCH COUNT MS runs delay(MS) COUNT
// times and writes DELAY.TXT: the timer mode of counter 0, then the BIOS
// tick count before and after the delays, one number a line.
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

extern "C" [[noreturn]] void comMain() {
    uint32_t count = commandNumber(0);
    uint16_t ms = static_cast<uint16_t>(commandNumber(1));
    reportNumber(timerMode0());
    reportNumber(farRead32(0x40, 0x6C));
    for (uint32_t i = 0; i < count; ++i) delay(ms);
    reportNumber(farRead32(0x40, 0x6C));
    writeReportAndExit("DELAY.TXT");
}
