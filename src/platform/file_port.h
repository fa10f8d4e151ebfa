// What each platform supplies to the portable record files, text files and
// file search in common/files.cpp: raw handles of the operating system,
// bytes in and out at the position, the position and the size, and the rule
// of the search list. Only platform code includes this.
//
// Every operation returns 0 or a DOS error number (6 for a handle that is
// not open). A handle that is not open is refused by every operation, so it
// never reaches some other file of the process.
#pragma once
#include "src/base/types.h"
#include "src/platform/error_numbers.h"
#include "src/platform/file_system_port.h"

// A byte offset in a file, and a file's size. Wide enough for any file the
// operating system can hold; a platform whose files are smaller ignores the
// upper bits.
using FileOffset = uint64_t;

enum class FileAccess : uint8_t { reading, readingAndWriting };

// Opens an existing file at position 0. On failure the handle is one that is
// not open.
uint16_t portOpenFile(const char* name, FileAccess access, int& handle);

// Creates the file for reading and writing, emptying one that exists. On
// failure the handle is one that is not open.
uint16_t portCreateFile(const char* name, int& handle, NewFileReaders readers);
// The same for a file that must be new: one of that name is deleted first,
// and the file is made new, never through a symbolic link. A link at the
// name (wherever it leads), a directory, a read-only file, or anything that
// takes the name meanwhile, is refused with 5 and stays as it is (Linux;
// DOS has no links, and emptying a file makes it new there).
uint16_t portCreateNewFile(const char* name, int& handle, NewFileReaders readers);

// True while the handle is one that portOpenFile or portCreateFile gave and
// that has not been closed since.
bool portHandleIsOpen(int handle);

// Reads up to `count` bytes at the position and moves past them; `got` is
// smaller than `count` only at the end of the data.
uint16_t portReadBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got);

// Writes `count` bytes at the position and moves past them; 101 when the
// disk took fewer.
uint16_t portWriteBytes(int handle, const uint8_t* data, uint16_t count);

// Moves the position to `offset` bytes from the start of the file.
uint16_t portSeek(int handle, FileOffset offset);

// The position and the size of the file; the position stays where it is.
uint16_t portPositionAndSize(int handle, FileOffset& position, FileOffset& size);

// Cuts the file at the position.
uint16_t portTruncate(int handle);

// Written data reach the device, then the file is closed; the handle is then
// one that is not open, whether the close succeeded or not.
uint16_t portCloseFile(int& handle);

// --- the search list -------------------------------------------------------------
// Entries of the list are separated by searchListSeparator; an entry is
// joined to the name with directorySeparator unless it already ends in it or
// in ':' (a drive). Where ':' separates the entries, no entry ends in ':'.
extern const char searchListSeparator;
extern const char directorySeparator;

// True when `name` is a file that the search accepts (a directory or a
// volume label of that name never is).
bool portSearchFinds(const char* name);

// --- the block: memory for looking at a file in large pieces ----------------------
// A block of memory that the platform keeps for reading a file in large
// pieces and looking at them (the lines a listing draws, nextShownLines), possibly
// outside the program's own data, so it is reached only through these.
// Offsets are from the block's start; a read, a search or a copy must lie
// within its size.

// The block's size in bytes, the same for the whole run; 0 when the machine
// has no memory to spare for one (then nothing is read in large pieces).
uint16_t portBlockSize();

// portReadBytes into the block from its byte `at` on.
uint16_t portReadIntoBlock(int handle, uint16_t at, uint16_t count, uint16_t& got);

// How many of the `count` bytes from `at` on come before the first byte
// `value`; count when none of them is `value`. Cannot fail.
uint16_t portFindInBlock(uint16_t at, uint16_t count, uint8_t value);
// Where among the `count` bytes from `at` on the last byte `value` is
// (counted from `at`); count when none of them is `value`. Cannot fail.
uint16_t portFindLastInBlock(uint16_t at, uint16_t count, uint8_t value);

// Copies `count` bytes from `at` on out of the block. Cannot fail.
void portCopyFromBlock(uint8_t* to, uint16_t at, uint16_t count);

// The lines that end in the block before `end`, the last one first, back
// to the first whose line end (CR LF, LF or CR) does not lie after `at`
// (the byte at `at` may be the LF of a CR LF begun before it): at most
// `most` of them, each cut to `width` bytes, into the slots most - 1,
// most - 2, ... of `lines` (`width` bytes a slot) and of `lengths`. `end`
// is where the last one's text ends (before its line end, or where the text
// ends); afterwards it is where the text of the line before the last one
// given ends. Returns how many it gave. Cannot fail.
uint8_t portLinesBeforeInBlock(uint16_t at, uint16_t& end, uint8_t most, uint8_t width, uint8_t* lines,
                               uint8_t* lengths);
