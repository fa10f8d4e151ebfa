// TSRSTUB.COM, a test helper: a resident program and nothing else. It stays
// in memory with its program segment prefix and a few paragraphs (INT 21h
// 31h), hooks no interrupt and runs nothing afterwards: a program loaded
// after VLOCK, which VLOCK /U must then refuse to lie under.
// Usage: TSRSTUB
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

extern "C" [[noreturn]] void comMain() {
    writeToHandle(1, asciiView("TSRSTUB bleibt im Speicher.\r\n"));
    Registers r{};
    r.ax = 0x3100;
    r.dx = 0x0020;  // the PSP and 256 bytes
    intcall(0x21, r);
    for (;;) {
    }
}
