// CLOCKREP.COM, a test program: writes CLOCK.TXT with the date (year,
// month, day, day of the week) and the time (hour, minute, second,
// hundredths) as the system services read them, one number a line.
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

extern "C" [[noreturn]] void comMain() {
    TimeStamp t;
    readDate(t);
    readTime(t);
    reportNumber(t.year);
    reportNumber(t.month);
    reportNumber(t.day);
    reportNumber(t.dayOfWeek);
    reportNumber(t.hour);
    reportNumber(t.minute);
    reportNumber(t.second);
    reportNumber(t.hundredths);
    writeReportAndExit("CLOCK.TXT");
}
