// The glove box (machine.h): every inline assembler statement of the DOS
// build is in this file, and so are the memory routines the compiler calls
// on its own or for its built-ins (memcpy, memmove, memset, memchr, memcmp).
#include "src/platform/dos/machine.h"

namespace {

// The registers a service left, into r.
inline __attribute__((always_inline)) void keepRegisters(Registers& r, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                                         uint32_t s, uint32_t i, bool carry) {
    r.ax = static_cast<uint16_t>(a);
    r.bx = static_cast<uint16_t>(b);
    r.cx = static_cast<uint16_t>(c);
    r.dx = static_cast<uint16_t>(d);
    r.si = static_cast<uint16_t>(s);
    r.di = static_cast<uint16_t>(i);
    r.carry = carry;
}

// One software interrupt, with DS = `data` during the call. The vector
// must be known at compile time (it is part of the INT instruction). The
// carry flag is cleared before the INT, so a service that leaves it alone
// reports success. EBP is saved by hand since some BIOSes change it; DS
// and ES are saved for the services that return pointers in them. The data
// segment comes in through FS, loaded before the pushes move the stack
// under a memory operand. Afterwards SP is zero-extended into ESP (some
// BIOSes change its upper half, and the compiled code addresses the stack
// through all of ESP) and the direction flag is cleared.
template <uint8_t Vector>
inline __attribute__((always_inline)) void raise(Registers& r, uint16_t data) {
    uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, s = r.si, i = r.di;
    bool carry;
    __asm__ __volatile__(
        "movw %[data], %%fs\n\t"
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushw %%fs\n\t"
        "popw %%ds\n\t"
        "clc\n\t"
        "int %[vector]\n\t"
        "movzwl %%sp, %%esp\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "cld"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(s), "+D"(i), "=@ccc"(carry)
        : [vector] "i"(Vector), [data] "m"(data)
        : "memory", "cc");
    keepRegisters(r, a, b, c, d, s, i, carry);
}

// raise with ES = `extra` during the call (loaded through GS), and the ES
// the service left (some return a far pointer in ES:BX or ES:DI) in
// `extraOut` before ours is put back.
template <uint8_t Vector>
inline __attribute__((always_inline)) void raiseWithSegments(Registers& r, uint16_t extra, uint16_t& extraOut) {
    uint32_t a = r.ax, b = r.bx, c = r.cx, d = r.dx, s = r.si, i = r.di;
    bool carry;
    __asm__ __volatile__(
        "movw %[extra], %%gs\n\t"
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "pushw %%gs\n\t"
        "popw %%es\n\t"
        "clc\n\t"
        "int %[vector]\n\t"
        "movzwl %%sp, %%esp\n\t"
        "pushw %%es\n\t"
        "popw %%gs\n\t"
        "popw %%es\n\t"
        "popl %%ebp\n\t"
        "movw %%gs, %[extraOut]\n\t"
        "cld"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(s), "+D"(i), "=@ccc"(carry), [extraOut] "=m"(extraOut)
        : [vector] "i"(Vector), [extra] "m"(extra)
        : "memory", "cc");
    keepRegisters(r, a, b, c, d, s, i, carry);
}

inline void portOut8(uint16_t port, uint8_t value) {
    __asm__ __volatile__("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t portIn8(uint16_t port) {
    uint8_t value;
    __asm__ __volatile__("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline uint32_t saveFlagsAndDisableInterrupts() {
    uint32_t flags;
    __asm__ __volatile__("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

inline void restoreFlags(uint32_t flags) {
    __asm__ __volatile__("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
}

}  // namespace

uint16_t programSegment() {
    uint16_t segment;
    __asm__("movw %%ds, %0" : "=r"(segment));
    return segment;
}

namespace {
void raiseWithData(uint8_t vector, Registers& r, uint16_t data) {
    switch (vector) {
    case 0x10: raise<0x10>(r, data); return;
    case 0x16: raise<0x16>(r, data); return;
    case 0x21: raise<0x21>(r, data); return;
    default: r.carry = true; return;
    }
}
}  // namespace

void intcall(uint8_t vector, Registers& r) { raiseWithData(vector, r, programSegment()); }

void dosCallWithDataSegment(Registers& r, uint16_t dataSegment) { raiseWithData(0x21, r, dataSegment); }

uint16_t dosCallWithSegment(Registers& r, uint16_t extraSegment) {
    uint16_t extraOut;
    raiseWithSegments<0x21>(r, extraSegment, extraOut);
    return extraOut;
}

uint16_t dosCallReturningSegment(Registers& r) { return dosCallWithSegment(r, programSegment()); }

void dosCallWithExtraSegment(Registers& r, uint16_t extraSegment) { dosCallWithSegment(r, extraSegment); }

void multiplexCall(Registers& r) { raise<0x2F>(r, programSegment()); }

// One reader per width: each is a single move of that size with the
// register constraint it needs, so the three stay parallel.
uint8_t farRead8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    __asm__ __volatile__("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                         : "=q"(value)
                         : "r"(segment), "r"(static_cast<uint32_t>(offset))
                         : "memory");
    return value;
}

uint16_t farRead16(uint16_t segment, uint16_t offset) {
    uint16_t value;
    __asm__ __volatile__("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                         : "=r"(value)
                         : "r"(segment), "r"(static_cast<uint32_t>(offset))
                         : "memory");
    return value;
}

uint32_t farRead32(uint16_t segment, uint16_t offset) {
    uint32_t value;
    __asm__ __volatile__("movw %w1, %%fs\n\tmovl %%fs:(%2), %0"
                         : "=r"(value)
                         : "r"(segment), "r"(static_cast<uint32_t>(offset))
                         : "memory");
    return value;
}

void farWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
    __asm__ __volatile__("movw %w0, %%fs\n\tmovw %1, %%fs:(%2)"
                         :
                         : "r"(segment), "r"(value), "r"(static_cast<uint32_t>(offset))
                         : "memory");
}

void farCopyBytesIn(void* to, uint16_t segment, uint16_t offset, uint16_t count) {
    // DS:SI -> ES:DI with DS switched to the far segment for the copy: words,
    // then the odd byte.
    uint32_t s = offset, d = reinterpret_cast<uintptr_t>(to), c = count / 2, odd = count % 2;
    __asm__ __volatile__(
        "pushw %%ds\n\t"
        "movw %w4, %%ds\n\t"
        "rep movsw\n\t"
        "movw %w3, %%cx\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+S"(s), "+D"(d), "+c"(c)
        : "r"(odd), "r"(segment)
        : "memory");
}

void farCopyWordsIn(void* to, uint16_t segment, uint16_t offset, uint16_t count) {
    farCopyBytesIn(to, segment, offset, static_cast<uint16_t>(count * 2));
}

namespace {
// One REPNE SCASB for `value` over the `count` bytes from segment:offset on
// (count at least 1), forwards from the first or, the direction flag set,
// backwards from the last: false when none is `value`, else true with
// `left` the bytes the search did not reach.
bool scanFor(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value, bool backwards, uint16_t& left) {
    uint32_t d = backwards ? static_cast<uint32_t>(offset) + count - 1 : offset, c = count;
    bool found;
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "movw %w4, %%es\n\t"
        "testb %b5, %b5\n\t"
        "jz 1f\n\t"
        "std\n"
        "1:\n\t"
        "repne scasb\n\t"
        "cld\n\t"
        "popw %%es"
        : "+D"(d), "+c"(c), "=@ccz"(found)
        : "a"(value), "r"(segment), "q"(backwards)
        : "memory");
    left = static_cast<uint16_t>(c);
    return found;
}
}  // namespace

uint16_t farFindByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    uint16_t left;
    return count != 0 && scanFor(segment, offset, count, value, false, left) ? static_cast<uint16_t>(count - left - 1)
                                                                            : count;
}

uint16_t farFindLastByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    // Stopped just before the byte found: the bytes left lie before it.
    uint16_t left;
    return count != 0 && scanFor(segment, offset, count, value, true, left) ? left : count;
}

void farCopyWordsOut(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
    // Two words a move, then the odd one: a whole screen is 1,000 moves.
    uint32_t s = reinterpret_cast<uintptr_t>(from), d = offset, c = count / 2u;
    __asm__ __volatile__(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsl\n\t"
        "testb $1, %b4\n\t"
        "jz 1f\n\t"
        "movsw\n"
        "1:\n\t"
        "popw %%es"
        : "+S"(s), "+D"(d), "+c"(c)
        : "r"(segment), "q"(count)
        : "memory", "cc");
}

uint16_t textIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute) {
    if (length == 0) return 0;
    uint32_t s = reinterpret_cast<uintptr_t>(text), d = reinterpret_cast<uintptr_t>(cells), c = length;
    // Stopped at a control code, CX still counts it.
    __asm__ __volatile__(
        "1:\n\t"
        "lodsb\n\t"
        "cmpb $13, %%al\n\t"
        "jbe 2f\n\t"
        "stosw\n\t"
        "loop 1b\n"
        "2:"
        : "+S"(s), "+D"(d), "+c"(c)
        : "a"(static_cast<uint16_t>(attribute << 8))
        : "memory", "cc");
    return static_cast<uint16_t>(length - c);
}

uint16_t firstDifferentWord(const uint16_t* a, const uint16_t* b, uint16_t count) {
    if (count == 0) return 0;
    uint32_t s = reinterpret_cast<uintptr_t>(a), d = reinterpret_cast<uintptr_t>(b), c = count;
    bool equal;
    __asm__ __volatile__("repe cmpsw" : "+S"(s), "+D"(d), "+c"(c), "=@ccz"(equal) : : "memory");
    // Stopped after the differing word: c words were left behind it.
    return equal ? count : static_cast<uint16_t>(count - c - 1);
}

uint16_t lastDifferentWord(const uint16_t* a, const uint16_t* b, uint16_t count) {
    if (count == 0) return 0;
    uint32_t s = reinterpret_cast<uintptr_t>(a + count - 1), d = reinterpret_cast<uintptr_t>(b + count - 1),
             c = count;
    bool equal;
    __asm__ __volatile__("std\n\trepe cmpsw\n\tcld" : "+S"(s), "+D"(d), "+c"(c), "=@ccz"(equal) : : "memory");
    // Going down from the last word: c words lie below the differing one.
    return equal ? count : static_cast<uint16_t>(c);
}

uint16_t timerCounter0() {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    portOut8(0x43, 0x00);  // latch counter 0
    uint8_t low = portIn8(0x40);
    uint8_t high = portIn8(0x40);
    restoreFlags(flags);
    return static_cast<uint16_t>(low | (high << 8));
}

uint8_t timerMode0() {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    portOut8(0x43, 0xE2);  // read back the status of counter 0, not its count
    uint8_t status = portIn8(0x40);
    restoreFlags(flags);
    uint8_t mode = static_cast<uint8_t>((status >> 1) & 7);
    return mode >= 6 ? static_cast<uint8_t>(mode - 4) : mode;  // 6 and 7 are 2 and 3
}

uint8_t cmosRegister(uint8_t index) {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    portOut8(0x70, index);
    uint8_t value = portIn8(0x71);
    restoreFlags(flags);
    return value;
}

void timerReading(uint32_t& ticks, uint16_t& clocks) {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    ticks = farRead32(0x40, 0x6C);
    portOut8(0x43, 0xC2);  // read back the status and the count of counter 0
    uint8_t status = portIn8(0x40);
    uint8_t low = portIn8(0x40);
    uint8_t high = portIn8(0x40);
    portOut8(0x20, 0x0A);  // the interrupt controller's requests not yet served
    bool tickPending = (portIn8(0x20) & 1) != 0;
    restoreFlags(flags);
    uint16_t count = static_cast<uint16_t>(low | (high << 8));
    uint16_t done = static_cast<uint16_t>(0 - count);  // a count of 0 stands for 65536
    uint8_t mode = static_cast<uint8_t>((status >> 1) & 3);
    // Mode 3 counts down by two in each half of the period, its output
    // high in the first half.
    if (mode == 3) done = static_cast<uint16_t>(done / 2 + ((status & 0x80) ? 0 : 0x8000));
    // A tick whose interrupt is still waiting has begun already.
    if (tickPending) ++ticks;
    clocks = done;
}

// The INT 23h handler: an interrupt return and nothing else, so DOS goes on
// as if no break had been pressed.
extern "C" void breakIgnored();
__asm__(
    ".pushsection .text.breakIgnored, \"ax\"\n"
    ".globl breakIgnored\n"
    "breakIgnored:\n"
    "    iretw\n"
    ".popsection");

uint16_t breakIgnoringHandler() { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&breakIgnored)); }

void interruptVector(uint8_t vector, uint16_t& segment, uint16_t& offset) {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    offset = farRead16(0x0000, static_cast<uint16_t>(vector * 4));
    segment = farRead16(0x0000, static_cast<uint16_t>(vector * 4 + 2));
    restoreFlags(flags);
}

void setInterruptVector(uint8_t vector, uint16_t segment, uint16_t offset) {
    uint32_t flags = saveFlagsAndDisableInterrupts();
    farWrite16(0x0000, static_cast<uint16_t>(vector * 4), offset);
    farWrite16(0x0000, static_cast<uint16_t>(vector * 4 + 2), segment);
    restoreFlags(flags);
}

// The INT 24h handler: a critical error (write-protected disk, drive not
// ready) makes the DOS call fail with an error number (AL = 3, "fail")
// instead of asking "Abort, Retry, Fail?": an abort would end the program
// and let the start-up go on.
extern "C" void criticalErrorFails();
__asm__(
    ".pushsection .text.criticalErrorFails, \"ax\"\n"
    ".globl criticalErrorFails\n"
    "criticalErrorFails:\n"
    "    movb $3, %al\n"
    "    iretw\n"
    ".popsection");

void installCriticalErrorHandler() {
    Registers r{};
    r.ax = 0x2524;  // DOS restores INT 24h itself when the program ends
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&criticalErrorFails));
    intcall(0x21, r);
}

void waitForInterrupt() {
    // STI takes effect after the next instruction: no interrupt can come
    // between the two and leave HLT waiting for the one after.
    __asm__ __volatile__("sti\n\thlt" : : : "memory");
}

void jumpToResetEntry() {
    __asm__ __volatile__("cli\n\tljmpw $0xF000, $0xFFF0");
    __builtin_unreachable();
}

// --- the memory routines the compiler may call ---------------------------------------

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
    // Four bytes at a time, then the rest.
    uint32_t d = reinterpret_cast<uintptr_t>(to), s = reinterpret_cast<uintptr_t>(from), c = n / 4;
    __asm__ __volatile__("rep movsl" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    c = n % 4;
    __asm__ __volatile__("rep movsb" : "+D"(d), "+S"(s), "+c"(c) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t n) {
    uintptr_t d = reinterpret_cast<uintptr_t>(to), s = reinterpret_cast<uintptr_t>(from);
    if (d <= s || d >= s + n) return memcpy(to, from, n);
    // Overlapping with the target above the source: copy from the end down.
    uint32_t dd = d + n - 1, ss = s + n - 1, c = n;
    __asm__ __volatile__("std\n\trep movsb\n\tcld" : "+D"(dd), "+S"(ss), "+c"(c) : : "memory");
    return to;
}

void* memset(void* to, int value, size_t n) {
    uint32_t d = reinterpret_cast<uintptr_t>(to), c = n;
    __asm__ __volatile__("rep stosb" : "+D"(d), "+c"(c) : "a"(value) : "memory");
    return to;
}

void* memchr(const void* data, int value, size_t n) {
    uint16_t count = static_cast<uint16_t>(n);  // our segment holds fewer bytes than that
    uint16_t at = farFindByte(programSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data)), count,
                              static_cast<uint8_t>(value));
    return at < count ? const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) + at : nullptr;
}

int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(a);
    const uint8_t* q = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    return 0;
}

}  // extern "C"
