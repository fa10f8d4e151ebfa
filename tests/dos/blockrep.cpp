// BLOCKREP.COM, a test helper: writes BLOCK.TXT with the size of the block
// the platform has for reading a file in large pieces (portBlockSize,
// file_port.h: 61440 with the memory DOS gives, less with little memory,
// 0 without), as the lock would find it when run the same way.
#include "src/platform/file_port.h"
#include "tests/shared/number_report.h"

extern "C" [[noreturn]] void comMain() {
    reportNumber(portBlockSize());
    writeReportAndExit("BLOCK.TXT");
}
