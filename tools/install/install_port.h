// What the installer needs of its platform: the files of the DOS disk it
// installs on, named by DOS paths ("C:\FDCONFIG.SYS"), the release it takes
// the programs from, the kernel, the keys and the messages. One
// implementation per target: port_dos.cpp (VINSTALL.COM: the PC's own
// disks) and port_host.cpp (vestrik-install: a DOS disk tree on Linux or a
// disk image through mtools).
//
// Every call on a file returns 0 or a DOS error number (error_numbers.h).
#pragma once
#include "src/base/types.h"
#include "src/platform/system.h"

// --- the disk -------------------------------------------------------------------------
// What lies under a DOS path (a file's size and attributes).
void diskLookUp(const char* path, EntryInfo& info);
// The file whole into `buffer`: its length; `whole` false when it is longer
// than `room` (the first `room` bytes are read then).
uint16_t diskReadFile(const char* path, uint8_t* buffer, uint16_t room, uint16_t& length, bool& whole);
// A file with these bytes, made anew (or emptied first), its data and its
// directory entry on the disk before the call returns (DOS: INT 21h 68h,
// then the close).
uint16_t diskWriteFile(const char* path, TextView bytes);
// A new name in the same directory. Never replaces: 5 when `to` exists.
uint16_t diskRename(const char* from, const char* to);
uint16_t diskDelete(const char* path);
// Whatever the disk's buffers hold is written (DOS: INT 21h 0Dh): after a
// rename, so that each step is on the disk before the next begins.
void diskFlush();
uint16_t diskMakeDirectory(const char* path);
// The bytes free on the drive (letter 'A'..'Z') and the size of its
// clusters, the steps in which files grow.
uint16_t diskFreeSpace(uint8_t drive, uint32_t& freeBytes, uint32_t& clusterBytes);
// Copies the file `native` (a name the system's file services open: the
// release's program) to the DOS path through `block` (`room` bytes),
// written to the disk as diskWriteFile writes.
uint16_t diskCopyIn(const char* native, const char* path, uint8_t* block, uint16_t room);

// --- the installation's directory ---------------------------------------------------
// Makes the directory of the DOS path the one whose files the system's file
// services open by their bare names (the lock's readers: Vestrik.001 ...),
// until leaveInstallationDirectory. 0 or the error (3: no such directory).
uint16_t enterInstallationDirectory(const char* path);
void leaveInstallationDirectory();

// --- the release ----------------------------------------------------------------------
// The name by which the system's file services open the release's program
// (VESTRIK.COM, VSTART.COM): beside VINSTALL.COM on DOS, in --programs on
// Linux. False when there is no release to take programs from.
bool releaseProgram(const char* program, char* native, uint16_t room);
// Whether the release's directory is the DOS directory `path` itself (then
// nothing is copied).
bool releaseIsDirectory(const char* path);

// --- the PC -------------------------------------------------------------------------
// The drive the PC started from (DOS: INT 21h 3305h), 'A'..'Z'; on Linux
// the letter the disk has at boot (C:).
uint8_t bootDrive();
// The drive the installer works on, when --boot-drive names it (Linux: the
// letter of the disk's DOS paths).
void useBootDrive(uint8_t letter);
// What runs on the boot drive, as the kernel says it (DOS: INT 21h 3000h)
// when it is the running one; `known` false when the port cannot ask (the
// installer then looks at the files on the disk).
struct KernelAnswer {
    bool known;
    uint8_t oem;    // FDh FreeDOS, FFh MS-DOS
    uint8_t major;  // version
    uint8_t minor;
};
KernelAnswer runningKernel();

// --- the person at the keyboard -----------------------------------------------------
// One key of the password as the lock reads it (DOS: the BIOS; Linux: the
// terminal decoded as the lock's keyboard): false when there is no
// keyboard, or its input ended.
bool readPasswordKey(uint8_t& key);
// Before the password's prompt: keys typed from here on are read as
// readPasswordKey reads them, none shown (Linux: the terminal taken now).
void takePasswordKeys();
// Whether standard input is a keyboard or terminal (not a file or pipe).
bool installerInputIsKeyboard();
// One byte of standard input; false at its end.
bool installerInputByte(uint8_t& byte);
// The code page 437 character whose text on standard input begins with
// `lead` (Linux: UTF-8; DOS: the byte itself); -1 for none.
int installerInputCharacter(uint8_t lead);

void installerOut(TextView text);
void installerError(TextView text);

// The arguments after the program's name: argument `index` into `text`
// (at most room - 1 characters and a NUL), its length; false when there is
// no such argument or it is longer.
int installerArgumentCount();
bool installerArgument(int index, char* text, uint16_t room, uint16_t& length);

// How the owner calls the installer ("VINSTALL", "vestrik-install"),
// whether it runs on the PC itself (DOS) or prepares a disk (Linux), and
// the lines of the help for the platform's own options (Linux: the disk
// and the release; DOS: none).
TextView installerName();
bool onThePc();
TextView installerHelpOfThePlatform();

[[noreturn]] void installerExit(uint8_t code);
