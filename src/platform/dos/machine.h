// The glove box of the DOS platform: the only code that executes machine
// instructions the compiler does not generate itself (software interrupts,
// far memory, I/O ports, the reset jump), beside the start-up code
// (crt0.S) and the plain arithmetic of SHA-256's compression
// (sha256_dos.S). Every DOS and BIOS service is
// called through intcall; after each call the state the compiled code
// relies on is restored (direction flag clear, DS = ES = our segment, the
// upper half of ESP zero).
#pragma once
#include <stddef.h>
#include <stdint.h>

// The general registers in and out of a software interrupt. DS and ES are
// always the program's own segment (a .COM has one segment for everything),
// so DS:DX and ES:DI address the program's own variables.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry;  // out: the carry flag after the call (DOS: failed, AX = error)

    // The byte halves, as the services name them (AL, AH, ...).
    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
};

// Raises interrupt `vector` (10h video, 16h keyboard or 21h DOS) with r,
// carry clear, and returns the registers it left in r. Any other vector
// does nothing and sets carry.
void intcall(uint8_t vector, Registers& r);

// INT 21h as intcall raises it, with DS = dataSegment during the call: a
// service that takes a buffer at DS:DX then reaches memory outside our own
// segment.
void dosCallWithDataSegment(Registers& r, uint16_t dataSegment);

// INT 21h as intcall raises it; the segment the service returned in ES
// (34h, 2Fh, 52h: ES:BX; 59h: ES:DI).
uint16_t dosCallReturningSegment(Registers& r);
// INT 21h as intcall raises it, with ES = extraSegment during the call
// (49h and 4Ah take the memory block in ES).
void dosCallWithExtraSegment(Registers& r, uint16_t extraSegment);
// INT 2Fh, the multiplex of resident programs, as intcall raises the others.
void multiplexCall(Registers& r);

// Our own segment (CS = DS = ES = SS).
uint16_t programSegment();

// Far memory: segment:offset outside our own segment.
uint8_t farRead8(uint16_t segment, uint16_t offset);
uint16_t farRead16(uint16_t segment, uint16_t offset);
uint32_t farRead32(uint16_t segment, uint16_t offset);
void farWrite16(uint16_t segment, uint16_t offset, uint16_t value);
// count 16-bit words (bytes) between far memory and our own memory.
void farCopyWordsIn(void* to, uint16_t segment, uint16_t offset, uint16_t count);
void farCopyBytesIn(void* to, uint16_t segment, uint16_t offset, uint16_t count);
void farCopyWordsOut(uint16_t segment, uint16_t offset, const void* from, uint16_t count);
// How many of the `count` bytes from segment:offset on come before the
// first byte `value` (one REPNE SCASB), count when none is `value`. Also
// the search of memchr in our own segment.
uint16_t farFindByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);
// Where among the `count` bytes from segment:offset on the last byte
// `value` is, counted from offset (one REPNE SCASB backwards, the
// direction flag set during it); count when none is `value`.
uint16_t farFindLastByte(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value);

// Puts the bytes of `text` into `cells` of our own memory, the character
// in each cell's low byte and `attribute` in its high one, up to the first
// byte below 14 or the end (a LODSB and STOSW loop): how many it put.
uint16_t textIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute);

// Word-by-word comparison of two arrays of our own memory: the index of the
// first (last) word where they differ, or count when they are equal.
uint16_t firstDifferentWord(const uint16_t* a, const uint16_t* b, uint16_t count);
uint16_t lastDifferentWord(const uint16_t* a, const uint16_t* b, uint16_t count);

// Counter 0 of the programmable interval timer (latched, with interrupts
// held off between the two reads), and the mode it was programmed with
// (read back, 0-5).
uint16_t timerCounter0();
uint8_t timerMode0();

// The BIOS tick count and the timer clocks (1,193,182 a second) since that
// tick began, read together (for benchmarks). Cannot fail.
void timerReading(uint32_t& ticks, uint16_t& clocks);

// Register `index` of the real-time clock's CMOS memory (0 seconds, 2
// minutes, 4 hours, 7 day, 8 month, 9 year, 0Ah status A), read with
// interrupts held off. Cannot fail.
uint8_t cmosRegister(uint8_t index);

// The offset of an interrupt handler that does nothing but return: for
// INT 23h (Ctrl-C / Ctrl-Break: DOS goes on as if no break had been
// pressed) and for INT 1Bh (the keyboard BIOS's call at Ctrl-Break, which
// then only puts its key 0 into the buffer).
uint16_t breakIgnoringHandler();

// The interrupt vector `vector` read from the interrupt table, and set
// there with interrupts held off between its two words (so a hardware
// interrupt never finds it half written). Cannot fail.
void interruptVector(uint8_t vector, uint16_t& segment, uint16_t& offset);
void setInterruptVector(uint8_t vector, uint16_t segment, uint16_t offset);

// From now on a critical error fails the DOS call with an error number
// (83 and the like) instead of asking the user. Cannot fail.
void installCriticalErrorHandler();

// Enables interrupts and halts the processor until the next one (the timer
// interrupt comes 18.2 times a second). Cannot fail.
void waitForInterrupt();

// Jumps to the processor's reset entry F000:FFF0.
[[noreturn]] void jumpToResetEntry();
