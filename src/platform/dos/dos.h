// What the pieces of the DOS platform share among themselves.
#pragma once
#include <stdint.h>

#include "src/base/types.h"

// The offset of a variable of ours, for DS:DX or ES:DI (a .COM program has
// one segment for everything).
inline uint16_t nearAddress(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// --- what every DOS program has (program_dos.cpp) ----------------------------------
// The command tail of the program segment prefix (its length at 80h, the
// text from 81h up to its CR), copied into `tail` (128 bytes, ended by a
// NUL) before anything can reuse that area; its length.
uint8_t copyCommandTail(uint8_t* tail);
// `text` to a DOS handle (1 standard output, 2 standard error).
void writeToHandle(uint16_t handle, TextView text);
// The device information word of standard input (handle 0; bit 7 set for
// a device, bit 0 for the console), false when DOS refuses to give it.
bool standardInputInformation(uint16_t& info);
// One byte of standard input through handle 0; false at its end.
bool readStandardInputByte(uint8_t& byte);
// A key without echo and without a break check (07h); an extended key
// comes as 0 and then its scan code.
uint8_t readKeyWithoutEcho();
// Back to DOS with the exit code (4Ch); nothing else is put back.
[[noreturn]] void endProgram(uint8_t code);

// Exit status when keys are read from redirected standard input and the
// file has no more: no key can ever come, so the run ends.
constexpr uint8_t keysExhaustedStatus = 254;

// Puts back what the platform changed for the run (DOS break checking);
// called on the way out.
void restoreMachineState();

// The segment of the text screen in the video mode the BIOS has set now:
// B000h in monochrome text mode 7, B800h otherwise. Cannot fail.
uint16_t textScreenSegment();
