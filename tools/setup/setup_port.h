// What the configuration tool needs of its platform beyond the system
// services (files) of src/platform/system.h: its arguments, standard input
// and output, and replacing files. One implementation per target:
// port_host.cpp (Linux) and port_dos.cpp (DOS).
#pragma once
#include "src/base/types.h"
#include "src/platform/system.h"

// The command-line arguments after the program name (DOS: the command tail
// split at blanks). Returns false when there is no argument `index`.
int setupArgumentCount();
bool setupArgument(int index, PathText& argument);

// Text for the user on standard output / standard error, code page 437
// (the host converts to UTF-8).
void printOut(TextView text);
void printError(TextView text);

// True when standard input is a keyboard/terminal rather than a file or pipe.
bool inputIsTerminal();

// Before the prompt of a secret entry: from here on keys are read without
// echo, and those typed before are thrown away (typed blind). Linux: the
// terminal is taken now, not at the first key, when keys typed just after
// the prompt would still show and then be lost. DOS: nothing to do (the
// keyboard never shows them).
void takeSecretKeys();

// One key from the terminal, without echo, as the lock reads it: character
// code (code page 437), extended keys as 0 then the scan code. Returns false
// at the end of input.
bool readSecretKey(uint8_t& key);

// One byte of standard input as it comes; false at its end.
bool readInputByte(uint8_t& byte);

// The code page 437 character whose text on standard input begins with
// the byte `lead`, the rest of it read (Linux: a UTF-8 sequence; DOS: the
// byte itself); -1 when the bytes are no character of code page 437.
int inputCharacter(uint8_t lead);

// The first of the password keys that the lock of this platform cannot
// receive as typed, or `count` when it receives them all. DOS: every key
// DOS can type is received; Linux: the terminal lock's keyboard decides.
uint16_t firstKeyTheLockCannotReceive(const uint8_t* keys, uint16_t count);

// How the user calls the tool: "vestrik-setup" (Linux) or "VSETUP" (DOS),
// and whether its help comes in pages that each fit a 25-line screen with
// the command line above and the prompt below (DOS).
TextView setupCommandName();
bool setupHelpInPages();

// --dir: the installation's files are those of `path` from now on. Linux:
// it becomes the current directory. DOS: the tool's file names are taken
// from it, and DOS's current drive and directories stay the shell's (a
// change of directory in DOS outlives the program, and one on another drive
// than the current would not reach the files). 0 or the error (3 when
// `path` names no directory).
uint16_t enterSetupDirectory(const char* path);

// The current directory's full name, for a message ("/home/anna/vestrik",
// "C:\VESTRIK"); empty when the system does not give it.
void currentDirectoryName(PathText& name);

// The command that clears a file's read-only attribute, to be followed by
// the file's name: "ATTRIB -R " (DOS), "chmod u+w " (Linux).
TextView clearReadOnlyCommand();

// The tool's one way out, with its exit status (setupMain's last call):
// what the port took for the run is put back first (the terminal's modes
// on Linux, the break keys on DOS).
[[noreturn]] void setupExit(uint8_t code);

// The tool's run, called by each program's entry (VSETUP.COM:
// src/programs/vsetup_dos.cpp).
[[noreturn]] void setupMain();
