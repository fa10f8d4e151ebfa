// Keys from the keyboard BIOS (INT 16h), as DOS would give them: an
// extended key as 0 and then its scan code; and the break key's handler and
// DOS's break checking.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

namespace {
constexpr uint8_t ctrlBreakCharacter = 3;
uint8_t pendingScanCode;
bool scanCodePending;
}  // namespace

uint8_t readKeyboardKey() {
    if (scanCodePending) {
        scanCodePending = false;
        return pendingScanCode;
    }
    Registers r{};
    r.ax = 0x0000;  // AH scan code, AL character code
    intcall(0x16, r);
    if (r.ax == 0x0000) return ctrlBreakCharacter;  // Ctrl-Break's key in the buffer
    uint8_t character = r.al();
    if (character == 0) {
        pendingScanCode = r.ah();
        scanCodePending = true;
    }
    return character;
}


void ignoreBreaksFromNowOn() { setInterruptVector(0x23, programSegment(), breakIgnoringHandler()); }

uint8_t setBreakChecking(uint8_t on) {
    Registers r{};
    r.ax = 0x3300;
    intcall(0x21, r);
    uint8_t before = r.dl();
    r = Registers{};
    r.ax = 0x3301;
    r.dx = on;
    intcall(0x21, r);
    return before;
}
