// CLOCKREP.COM, a test program: writes CLOCK.TXT with the date (year,
// month, day, day of the week) and the time (hour, minute, second,
// hundredths) as the system services read them, one number a line.
#include "src/platform/system.h"

namespace {
uint8_t report[64];
uint16_t used;

void put(uint32_t n) {
    uint8_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<uint8_t>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) report[used++] = digits[--count];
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
