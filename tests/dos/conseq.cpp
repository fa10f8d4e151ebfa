// CONSEQ.COM, a test program: runs the console sequence on the real screen
// and writes what video memory then holds (80x25 cells, character then
// attribute, at B800:0000 or in monochrome mode 7 at B000:0000) and the
// hardware cursor (column, row, 0-based) to SCREEN.BIN in the current
// directory: 4002 bytes.
#include "src/platform/console.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/console_sequence.h"

namespace {
uint16_t video[80 * 25 + 1];
}

extern "C" [[noreturn]] void comMain() {
    consoleStart(stopForWantOfKeys);
    runConsoleSequence();
    presentScreen();
    farCopyWordsIn(video, textScreenSegment(), 0, 80 * 25);
    Registers r{};
    r.ax = 0x0300;  // the cursor of page 0
    r.bx = 0;
    intcall(0x10, r);
    video[80 * 25] = r.dx;  // DL column, DH row
    RecordFile file;
    mustSucceed(createRecordFile(file, "SCREEN.BIN", sizeof video));
    mustSucceed(writeRecord(file, reinterpret_cast<const uint8_t*>(video)));
    mustSucceed(closeRecordFile(file));
    exitProgram(0);
}
