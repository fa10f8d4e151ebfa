// READSCAN.COM, a benchmark helper: reads Vestrik.004 in the current
// directory from start to end in blocks of 16 KiB and makes one full
// REPNE SCASB pass over each block for each character the journal's rules
// make significant (the end-of-text mark 1Ah and the bell 07h). Run between
// two TICKREP.COM, it is the floor of a journal review that reads the
// journal once and looks at every byte for those two characters.
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
uint8_t block[16384];

// The characters found decide the exit status (1 when any was), so no
// pass can be left out; the journals of the benchmark hold neither.
uint16_t found;

// One pass over the block's first `length` bytes: the scan for the bell
// is not cut short at a mark, as the review's is.
void scan(uint8_t c, uint16_t length) {
    if (__builtin_memchr(block, c, length) != nullptr) ++found;
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    int handle;
    mustSucceed(portOpenFile("Vestrik.004", FileAccess::reading, handle));
    uint16_t got;
    do {
        mustSucceed(portReadBytes(handle, block, sizeof block, got));
        scan(26, got);
        scan(7, got);
    } while (got == sizeof block);
    mustSucceed(portCloseFile(handle));
    exitProgram(found == 0 ? 0 : 1);
}
