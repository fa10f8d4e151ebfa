/*
 * Collects numbers as text lines in one static buffer, writes it out as a file when the program
 * ends, and parses numbers from the DOS command tail. Each reportNumber call appends at the shared
 * fill count, and writeReportAndExit saves what has gathered and does not return. commandNumber
 * stands apart from that buffer and reads the tail straight from the program segment.
 */
#include "tests/shared/number_report.h"

#include "src/base/decimal.h"
#include "src/platform/dos/machine.h"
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

uint32_t commandNumber(int index) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    int seen = -1;
    uint32_t value = 0;
    bool inNumber = false;
    for (uint8_t i = 0; i <= length; ++i) {
        // One step past the tail supplies a space, so a number that ends the tail is closed like
        // the others. For " 12 7" and index 1, the 7 is returned at that added space.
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
