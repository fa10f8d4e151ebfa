// What every DOS program has: its command tail and standard handles; and
// the two ends of a run on a PC: back to DOS with an exit code, or a cold
// restart through the firmware.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system_port.h"

uint8_t copyCommandTail(uint8_t* tail) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    if (length > 127) length = 127;
    uint8_t n = 0;
    for (; n < length; ++n) {
        uint8_t c = farRead8(segment, static_cast<uint16_t>(0x81 + n));
        if (c == '\r') break;
        tail[n] = c;
    }
    tail[n] = 0;
    return n;
}

void writeToHandle(uint16_t handle, TextView text) {
    if (text.length == 0) return;  // a write of 0 bytes would mean something else to DOS
    Registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = text.length;
    r.dx = nearAddress(text.data);
    intcall(0x21, r);
}

bool standardInputInformation(uint16_t& info) {
    Registers r{};
    r.ax = 0x4400;
    r.bx = 0;
    intcall(0x21, r);
    info = r.dx;
    return !r.carry;
}

bool readStandardInputByte(uint8_t& byte) {
    Registers r{};
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = nearAddress(&byte);
    intcall(0x21, r);
    return !r.carry && r.ax == 1;
}

uint8_t readKeyWithoutEcho() {
    Registers r{};
    r.ax = 0x0700;
    intcall(0x21, r);
    return static_cast<uint8_t>(r.ax & 0xFF);
}

void endProgram(uint8_t code) {
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    intcall(0x21, r);
    for (;;) {
    }
}

// The report of a run-time error stays on the screen as it is.
void portExitProgram(uint8_t code, TextView) {
    restoreMachineState();
    endProgram(code);
}

void portColdRestart() {
    // Reset flag 0: the firmware runs its full power-on start-up (memory
    // test included) instead of a warm start.
    farWrite16(0x0040, 0x0072, 0x0000);
    jumpToResetEntry();
}
