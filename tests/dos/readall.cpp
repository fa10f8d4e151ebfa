// READALL.COM, a benchmark helper: reads Vestrik.004 in the current
// directory from start to end in blocks of 16 KiB and does nothing with
// the bytes. Run between two TICKREP.COM, it is the floor of a journal
// review: the journal read once in large pieces.
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
uint8_t block[16384];
}

extern "C" [[noreturn]] void comMain() {
    int handle;
    mustSucceed(portOpenFile("Vestrik.004", FileAccess::reading, handle));
    uint16_t got;
    do mustSucceed(portReadBytes(handle, block, sizeof block, got));
    while (got == sizeof block);
    mustSucceed(portCloseFile(handle));
    exitProgram(0);
}
