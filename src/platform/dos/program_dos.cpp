// The two ends of a run on a PC: back to DOS with an exit code, or a cold
// restart through the firmware.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system_port.h"

// The report of a run-time error stays on the screen as it is.
void portExitProgram(uint8_t code, TextView) {
    restoreMachineState();
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    intcall(0x21, r);
    for (;;) {
    }
}

void portColdRestart() {
    // Reset flag 0: the firmware runs its full power-on start-up (memory
    // test included) instead of a warm start.
    farWrite16(0x0040, 0x0072, 0x0000);
    jumpToResetEntry();
}
