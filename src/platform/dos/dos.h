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
// The words of a copied command tail of `length` bytes, split at blanks and
// tabs: the first `room` of them into `words` (pointing into `tail`); the
// number of all of them.
int splitCommandTail(const uint8_t* tail, uint8_t length, TextView* words, int room);
// `text` to a DOS handle (1 standard output, 2 standard error).
void writeToHandle(uint16_t handle, TextView text);
// The device information word of standard input (handle 0; bit 7 set for
// a device, bit 0 for the console), false when DOS refuses to give it.
bool standardInputInformation(uint16_t& info);
// One byte of standard input through handle 0; false at its end.
bool readStandardInputByte(uint8_t& byte);
// A key from the keyboard BIOS (INT 16h, 00h), no DOS call involved: its
// character code, or, for a key the BIOS reports as 0 and a scan code
// (function keys, cursor keys, Ctrl-2), 0 and the scan code at the next
// call, as DOS gives them; Ctrl-Break (the BIOS puts a key 0 with scan
// code 0 into its buffer) is character 3, like Ctrl-C. The FreeDOS
// kernel's own key reads answer a Ctrl-Break with a burst of Ctrl-C
// characters; this read makes it the one key the BIOS put into its buffer.
uint8_t readKeyboardKey();
// Back to DOS with the exit code (4Ch); nothing else is put back.
[[noreturn]] void endProgram(uint8_t code);

// --- the files (files_dos.cpp) ----------------------------------------------------
// From now on a bare file name (no drive, no backslash) means that file in
// `directory` (a full path such as "C:\\VESTRIK", at most 67 characters),
// not in the current directory, which stays the running program's; an
// empty text takes that back. False, and nothing changed, for a longer
// path.
bool setFileDirectory(const char* directory);

// The segment of the text screen in the video mode the BIOS has set now:
// B000h in monochrome text mode 7, B800h otherwise. Cannot fail.
uint16_t textScreenSegment();

// --- the start program of the boot (program_dos.cpp) -----------------------------
// INT 23h (Ctrl-C / Ctrl-Break) set to the handler that ignores the break,
// written straight into the interrupt table, so that no DOS call (which
// could itself answer a pending break) comes before it. DOS puts the old
// vector back when the program ends. Cannot fail.
void ignoreBreaksFromNowOn();
// Sets DOS break checking (33h) on or off; returns the state before.
uint8_t setBreakChecking(uint8_t on);
// Keeps the first `paragraphs` of the program's memory block and gives the
// rest back to DOS (4Ah), so that a program run from here has room; 0 or
// the DOS error number.
uint16_t keepMemory(uint16_t paragraphs);
// The drive (0 for A:) made the current one (0Eh). Cannot fail (DOS does
// not say).
void selectDrive(uint8_t drive);
// The current drive (19h; 0 for A:). Cannot fail.
uint8_t currentDrive();
// The current directory of drive `drive` (0 for A:) as a full path,
// "A:\" and the path DOS gives (47h), into `path` (68 bytes); false when
// DOS refuses (no such drive).
bool currentDirectory(uint8_t drive, char* path);
// DOS's own full name of `name` (60h: drive, the path from the root, the
// directories' real names) into `full` (128 bytes), with no backslash at
// its end but the root's: 0 or the DOS error.
uint16_t fullName(const char* name, char* full);
// The current directory of its drive changed (3Bh): 0 or the DOS error.
uint16_t changeCurrentDirectory(const char* path);
// Runs the program `name` (4B00h) with the command tail `tail` of `length`
// bytes (at most 126; a blank is put before it, as a shell does) and a copy
// of this program's environment, and waits for its end: 0 or the DOS
// error number of the start; after a start, `how` is what 4Dh tells of
// the end (AH the kind: 0 normal, 1 Ctrl-C, 2 critical error, 3 resident;
// AL its exit code).
uint16_t runProgram(const char* name, const uint8_t* tail, uint8_t length, uint16_t& how);
// The path DOS wrote behind the environment block (DOS 3 and later: the
// full name this program was started from), copied into `path` (a NUL
// ends it, at most size - 1 bytes); its length, 0 when there is none.
uint16_t ownProgramPath(char* path, uint16_t size);
// Writes text at the cursor through the video BIOS (teletype: CR and LF
// move the cursor), no DOS call involved; the column of the cursor.
void writeThroughBios(TextView text);
uint8_t biosCursorColumn();
// Holds the machine for good: waits for interrupt after interrupt and
// throws away the keys typed meanwhile, so the screen stays as it is.
[[noreturn]] void holdMachine();
