// MEMLEFT.COM, a test helper: MEMLEFT K PROGRAM [WORDS] runs PROGRAM (a
// .COM, named with its extension) with the words after it as its command
// tail and about K KiB of free memory beyond the 64 KiB of its segment: it
// keeps its own segment, takes from DOS all the free memory but 64 KiB,
// K KiB and half a KiB more (for the environment DOS copies for the
// program), and runs the program, whose exit code it ends with. Standard
// input and output are MEMLEFT's, so a redirection of its line reaches the
// program. Ends with 255 when DOS refuses a step.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

namespace {
uint8_t tail[128];
char name[80];
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint8_t length = copyCommandTail(tail);
    TextView words[3];
    if (splitCommandTail(tail, length, words, 3) < 2 || words[1].length >= sizeof name) endProgram(255);
    uint32_t kib = 0;
    for (uint16_t i = 0; i < words[0].length; ++i) kib = kib * 10 + (words[0].data[i] - '0');
    for (uint16_t i = 0; i < words[1].length; ++i) name[i] = static_cast<char>(words[1].data[i]);
    // The program's tail: everything after its name.
    const uint8_t* rest = words[1].data + words[1].length;
    while (rest < tail + length && (*rest == ' ' || *rest == '\t')) ++rest;
    if (keepMemory(0x1000) != 0) endProgram(255);
    Registers r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;  // more than there is: DOS says how much
    intcall(0x21, r);
    uint32_t leave = 0x1000 + kib * 64 + 0x20;
    if (r.bx > leave) {
        r.bx = static_cast<uint16_t>(r.bx - leave);
        r.ax = 0x4800;
        intcall(0x21, r);
        if (r.carry) endProgram(255);
    }
    uint16_t how;
    if (runProgram(name, rest, static_cast<uint8_t>(tail + length - rest), how) != 0) endProgram(255);
    endProgram(static_cast<uint8_t>(how));
}
