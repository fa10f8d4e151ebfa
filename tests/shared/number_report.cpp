#include "tests/shared/number_report.h"

#include "src/base/decimal.h"
#include "src/platform/system.h"

namespace {
uint8_t report[108];
uint16_t used;
}  // namespace

void reportNumber(uint32_t n) {
    if (used + 12u > sizeof report) return;  // no room left: the number is dropped
    used = static_cast<uint16_t>(used + decimalDigits(n, report + used));
    report[used++] = '\r';
    report[used++] = '\n';
}

void writeReportAndExit(const char* name) {
    TextFile file;
    mustSucceed(createTextFile(file, name));
    mustSucceed(writeText(file, TextView{report, used}));
    mustSucceed(closeTextFile(file));
    exitProgram(0);
}
