// DLYBENCH.COM, a benchmark helper: DLYBENCH COUNT MS runs delay(MS) COUNT
// times and writes DELAY.TXT: the timer mode of counter 0, then the BIOS
// tick count before and after the delays, one number a line.
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

namespace {

// The numbers of the command tail, in order.
uint32_t argument(int index) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    int seen = -1;
    uint32_t value = 0;
    bool inNumber = false;
    for (uint8_t i = 0; i <= length; ++i) {
        uint8_t c = i < length ? farRead8(segment, static_cast<uint16_t>(0x81 + i)) : ' ';
        if (c >= '0' && c <= '9') {
            if (!inNumber) {
                ++seen;
                value = 0;
                inNumber = true;
            }
            value = value * 10 + (c - '0');
        } else if (inNumber) {
            if (seen == index) return value;
            inNumber = false;
        }
    }
    return 0;
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint32_t count = argument(0);
    uint16_t ms = static_cast<uint16_t>(argument(1));
    reportNumber(timerMode0());
    reportNumber(farRead32(0x40, 0x6C));
    for (uint32_t i = 0; i < count; ++i) delay(ms);
    reportNumber(farRead32(0x40, 0x6C));
    writeReportAndExit("DELAY.TXT");
}
