// INTCHECK.COM, a test program: the interrupt primitive (intcall) against
// a stand-in service on INT 16h (handlers.S) that leaves the flags as it
// found them, changes the upper half of ESP, fails with carry set or
// succeeds with new registers. The vector is put back before the end.
//
// ERRORLEVEL 0 when every check holds; otherwise the sum of the failed
// ones:
//     1  a service that leaves the flags alone reported failure
//     2  a service was entered with carry set
//     4  the upper half of ESP was not zero after a call
//     8  after the call that changed ESP the results were wrong
//    16  a failure (carry set) was not reported, or its AX was lost
//    32  the registers a service returned were not all passed back
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

extern "C" {
extern uint16_t intcheckEntryFlags;
void intcheckHandler();
uint32_t intcheckStackPointerHigh();
}

namespace {
constexpr uint8_t vector = 0x16;
constexpr uint16_t carryFlag = 0x0001;

uint8_t failed;

void fails(bool condition, uint8_t bit) {
    if (condition) failed = static_cast<uint8_t>(failed | bit);
}

// One call of the stand-in service with AH = function and known inputs.
Registers call(uint8_t function) {
    Registers r{};
    r.ax = static_cast<uint16_t>(function << 8 | 0x11);
    r.bx = 0xB0B0;
    r.cx = 0xC0C0;
    r.dx = 0xD0D0;
    r.si = 0x5151;
    r.di = 0xD1D1;
    intcheckEntryFlags = 0xFFFF;
    intcall(vector, r);
    fails((intcheckEntryFlags & carryFlag) != 0, 2);
    fails(intcheckStackPointerHigh() != 0, 4);
    return r;
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint16_t oldOffset = farRead16(0, vector * 4);
    uint16_t oldSegment = farRead16(0, vector * 4 + 2);
    Registers set{};
    set.ax = 0x2500 | vector;  // DS:DX, DS being our own segment
    set.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&intcheckHandler));
    intcall(0x21, set);

    // A failure first, so that the carry flag was last seen set.
    Registers r = call(0x03);
    fails(!r.carry || r.ax != 0x0042, 16);
    r = call(0x01);
    fails(r.carry || r.ax != 0x0111 || r.bx != 0xB0B0 || r.di != 0xD1D1, 1);
    r = call(0x02);
    fails(r.carry || r.ax != 0x0211 || r.bx != 0xB0B0 || r.cx != 0xC0C0 || r.dx != 0xD0D0 ||
              r.si != 0x5151 || r.di != 0xD1D1,
          8);
    r = call(0x04);
    fails(r.carry || r.ax != 0x6666 || r.bx != 0x1111 || r.cx != 0x2222 || r.dx != 0x3333 ||
              r.si != 0x4444 || r.di != 0x5555,
          32);

    farWrite16(0, vector * 4, oldOffset);
    farWrite16(0, vector * 4 + 2, oldSegment);
    exitProgram(failed);
}
