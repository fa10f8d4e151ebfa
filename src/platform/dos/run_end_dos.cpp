// The ends of a run of a program that runs to its end (the lock, the
// setup tool, the test programs): the break key turned off for the run and
// put back at its end, back to DOS with an exit code (the start program of
// the boot told how the run ended), or a cold restart through the firmware.
// The resident lock has ends of its own (resident_dos.cpp).
#include "src/platform/console_port.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/dos/start_report.h"
#include "src/platform/system_port.h"

namespace {
// DOS break checking and the BIOS's Ctrl-Break vector as they were before
// the run, to be put back at the end.
bool breakCheckingChanged;
uint8_t breakCheckingBefore;
uint16_t breakVectorBefore[2];  // INT 1Bh: segment, offset
}  // namespace

void portDisableBreak() {
    breakCheckingBefore = setBreakChecking(0);
    breakCheckingChanged = true;
    ignoreBreaksFromNowOn();  // INT 23h (DOS restores it when we end)
    // INT 1Bh, which DOS does not restore: without it the kernel learns of
    // a Ctrl-Break and the FreeDOS kernel's key reads then answer it with
    // a burst of keys; with it a Ctrl-Break is the one key the BIOS put
    // into its buffer.
    interruptVector(0x1B, breakVectorBefore[0], breakVectorBefore[1]);
    setInterruptVector(0x1B, programSegment(), breakIgnoringHandler());
    installCriticalErrorHandler();
}

namespace {
// Puts back what portDisableBreak changed for the run; called on the way out.
void restoreMachineState() {
    if (!breakCheckingChanged) return;
    setBreakChecking(breakCheckingBefore);
    setInterruptVector(0x1B, breakVectorBefore[0], breakVectorBefore[1]);
    breakCheckingChanged = false;
}
}  // namespace

// The report of a run-time error stays on the screen as it is; the start
// program, when it started us, learns how the run ended.
void portExitProgram(uint8_t code, RunEnd end, TextView) {
    restoreMachineState();
    reportRunEnd(end, code);
    endProgram(code);
}

void portColdRestart() {
    // Reset flag 0: the firmware runs its full power-on start-up (memory
    // test included) instead of a warm start.
    farWrite16(0x0040, 0x0072, 0x0000);
    jumpToResetEntry();
}

