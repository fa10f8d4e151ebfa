// SECWAIT.COM, a test program: four times it waits for the clock's next
// second as a countdown step does, and writes SECWAIT.TXT with, for each
// wait, the second and the hundredths the clock shows right after it, one
// number a line. A wait that ends in the first timer tick of the new second
// shows at most 5 hundredths (a tick is 5.49 of them).
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

extern "C" [[noreturn]] void comMain() {
    TimeStamp t;
    readTime(t);
    for (int step = 0; step < 4; ++step) {
        waitForSecondChange(t.second);
        readTime(t);
        reportNumber(t.second);
        reportNumber(t.hundredths);
    }
    writeReportAndExit("SECWAIT.TXT");
}
