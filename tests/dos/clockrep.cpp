// CLOCKREP.COM, a test program: writes CLOCK.TXT with the date (year,
// month, day, day of the week) and the time (hour, minute, second,
// hundredths) as the system services read them, one number a line.
#include "src/platform/system.h"
#include "src/base/decimal.h"

namespace {
uint8_t report[64];
uint16_t used;

void put(uint32_t n) {
    used = static_cast<uint16_t>(used + decimalDigits(n, report + used));
    report[used++] = '\r';
    report[used++] = '\n';
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    TimeStamp t;
    readDate(t);
    readTime(t);
    put(t.year);
    put(t.month);
    put(t.day);
    put(t.dayOfWeek);
    put(t.hour);
    put(t.minute);
    put(t.second);
    put(t.hundredths);
    TextFile file;
    mustSucceed(createTextFile(file, "CLOCK.TXT"));
    mustSucceed(writeText(file, TextView{report, used}));
    mustSucceed(closeTextFile(file));
    exitProgram(0);
}
