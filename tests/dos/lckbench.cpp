// LCKBENCH.COM, a benchmark helper: times what VSTART.COM does to the lock
// before it runs it. LCKBENCH NAME reads the file NAME once plainly (its
// floor: the same reads into the same buffer, nothing looked at) and once
// through the seal's check, and writes LCKBENCH.TXT: the BIOS ticks and
// timer clocks before and after each, the file's length and whether the
// check found it whole against a seal made of the plain read.
#include "src/control/lock_seal.h"
#include "src/crypto/crc32.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

namespace {

uint8_t buffer[16384];  // VSTART's own reading buffer
uint8_t tail[128];
char name[128];

void reportNow() {
    uint32_t ticks;
    uint16_t clocks;
    timerReading(ticks, clocks);
    reportNumber(ticks);
    reportNumber(clocks);
}

// The plain reading: the file's length.
uint32_t plainRead() {
    RecordFile f;
    uint32_t length = 0;
    if (openRecordFileForReading(f, name, 1) != 0) return 0;
    for (uint16_t got = sizeof buffer; got == sizeof buffer;) {
        if (readBytes(f, buffer, sizeof buffer, got) != 0) break;
        length += got;
    }
    closeRecordFile(f);
    return length;
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    TextView word;
    if (splitCommandTail(tail, copyCommandTail(tail), &word, 1) < 1) writeReportAndExit("LCKBENCH.TXT");
    for (uint16_t i = 0; i < word.length; ++i) name[i] = static_cast<char>(word.data[i]);
    reportNow();
    uint32_t length = plainRead();
    reportNow();
    // The sum of the bytes just read, for the seal (not timed).
    LockChecking whole;
    lockCheckBegin(whole);
    RecordFile f;
    openRecordFileForReading(f, name, 1);
    for (uint16_t got = sizeof buffer; got == sizeof buffer;) {
        if (readBytes(f, buffer, sizeof buffer, got) != 0) break;
        lockCheckAdd(whole, buffer, got);
    }
    closeRecordFile(f);
    LockSeal seal{whole.length, crc32End(whole.running)};
    LockCheck check = LockCheck::wrongSum;
    reportNow();
    uint16_t error = checkLockFile(name, seal, buffer, sizeof buffer, check);
    reportNow();
    reportNumber(length);
    reportNumber(error == 0 && check == LockCheck::whole ? 1 : 0);
    writeReportAndExit("LCKBENCH.TXT");
}
