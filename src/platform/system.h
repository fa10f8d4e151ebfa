// System services: clock, delay, random numbers, environment, file search,
// files and the end of the program. File operations return 0 or the
// operating system's error number (DOS numbering: 2 file not found, 3 path
// not found, 5 access denied, 100 read past the end, 101 disk full); the
// caller decides whether to test it or to stop with runtimeError.
#pragma once
#include "src/base/types.h"
#include "src/platform/error_numbers.h"
#include "src/platform/file_system_port.h"

// --- clock ------------------------------------------------------------------
// Date fields of t (year, month, day, dayOfWeek). Cannot fail.
void readDate(TimeStamp& t);
// Time fields of t (hour, minute, second, hundredths). Cannot fail.
void readTime(TimeStamp& t);
// Date and time of one moment: the date, then the time, read again when
// the day changed meanwhile (a date of one day with a time of the next).
// Cannot fail.
void readDateAndTime(TimeStamp& t);
// Waits ms milliseconds; 0 returns at once. Keys typed meanwhile stay queued.
void delay(uint16_t ms);
// Waits until the clock's second differs from `second` (59 to 0 and a
// change of day included); no keys are read meanwhile. Cannot fail.
void waitForSecondChange(uint16_t second);

// --- random -----------------------------------------------------------------
// 0 .. n-1 (0 when n is 0). Same seed at every program start.
uint16_t randomBelow(uint16_t n);
void resetRandom();

// --- environment and search ---------------------------------------------------
// environmentValue, fileExists, lookUpEntry and the other calls on names:
// src/platform/file_system_port.h.
// The bare name first, then each entry of the list (DOS: ';' between
// entries, '\' added unless the entry ends in '\' or ':'; Linux: ':' and
// '/'). Only a plain file counts. Empty result when none exists.
void searchFile(const char* name, const PathText& list, PathText& result);

// --- files of fixed-size records ------------------------------------------------
struct RecordFile {
    int handle;
    uint16_t recordSize;
};
uint16_t openRecordFile(RecordFile& f, const char* name, uint16_t recordSize);    // existing, read and write
uint16_t openRecordFileForReading(RecordFile& f, const char* name, uint16_t recordSize);
// Emptied if it exists (which keeps its permissions).
uint16_t createRecordFile(RecordFile& f, const char* name, uint16_t recordSize,
                          NewFileReaders readers = NewFileReaders::usual);
// A work file of a change: made new, never through a symbolic link; a file
// of that name goes first, a link or a directory there is refused with 5
// (portCreateNewFile).
uint16_t createNewRecordFile(RecordFile& f, const char* name, uint16_t recordSize,
                             NewFileReaders readers = NewFileReaders::usual);
uint16_t readRecord(RecordFile& f, uint8_t* record);         // 100 when the record is cut short
uint16_t writeRecord(RecordFile& f, const uint8_t* record);  // 101 when the disk is full
// Up to `count` bytes at the position, whatever the record size; `got` is
// smaller than `count` only at the end of the file.
uint16_t readBytes(RecordFile& f, uint8_t* data, uint16_t count, uint16_t& got);
uint16_t recordAtEnd(RecordFile& f, bool& atEnd);            // position at or past the size
uint16_t seekRecord(RecordFile& f, uint32_t index);
// For a reader that reads groups of `groupRecords` records from the start
// to the end, each group replacing the one before: moves to the start of
// the last group such a reading would begin (the one the file ends in, or
// ends within). Reading on from there gives what reading the whole file
// gives, a group cut short at the end included, at the cost of one group.
uint16_t seekLastGroup(RecordFile& f, uint16_t groupRecords);
uint16_t truncateRecordFile(RecordFile& f);                  // size := current position
uint16_t closeRecordFile(RecordFile& f);                     // written data reach the device
// closeRecordFile after the work on the file: the work's error when it
// failed (`error` not 0), else the close's.
uint16_t closeRecordFileAfter(RecordFile& f, uint16_t error);

// How a file that is only read is opened: for reading and writing, as the
// lock opens its configuration (a file it may not write is then the error
// 5 at the open), or for reading.
enum class FileOpening : uint8_t { readingAndWriting, reading };
// The reading of a file of groups of `groupRecords` records, each group
// replacing the one before, to its end: opens the file, reads what that
// reading leaves (the last group, from seekLastGroup on) whole into
// `group`, closes the file. `read` is false when the file is empty, or on
// an error. 0 or the error of the first open, read or close that failed
// (100 for a group cut short).
uint16_t readLastGroupOfFile(const char* name, uint16_t recordSize, uint16_t groupRecords, FileOpening opening,
                             uint8_t* group, bool& read);
// Copies the rest of `from`, from its position to its end whatever its
// length, to `to` at its position, in blocks; the record sizes play no part.
uint16_t copyRestOfFile(RecordFile& from, RecordFile& to);

// --- whole files ----------------------------------------------------------------
// renameFile, deleteFile, changeDirectory: src/platform/file_system_port.h.
// What a DOS error number of the file functions means, in German ("Pfad
// nicht gefunden"); empty for a number without a meaning of its own.
TextView fileErrorMeaning(uint16_t error);

// --- text files (CR LF, code page 437) ------------------------------------------
struct TextFile {
    int handle;
    uint16_t bufferLength;  // bytes in buffer
    uint16_t bufferPos;     // next unread byte
    bool endOfData;         // the OS reported no further bytes
    uint8_t buffer[128];
    // Appending: the file's name (the caller's text, which must outlive the
    // append), where writing began, and how many bytes after it an
    // end-of-file mark cut off (kept at the start of buffer).
    const char* appendName;
    uint64_t appendStart;
    uint8_t cutLength;
};
uint16_t openTextFile(TextFile& f, const char* name);     // for reading
uint16_t createTextFile(TextFile& f, const char* name);   // emptied if it exists
// An existing file, writing at its end. An end-of-file mark, a character 26
// in the last 128 bytes that no line end follows, cuts the file there and
// writing starts at it: the first such character after the last line end.
// A mark that a complete line follows is kept, and so is that line.
uint16_t openForAppend(TextFile& f, const char* name);
// openForAppend, and when no file of that name exists (2), a new empty file
// instead. A file that exists is appended to whatever its attributes
// (hidden and system ones too) and is never emptied.
uint16_t openOrCreateForAppend(TextFile& f, const char* name);
// Takes back what was written since openForAppend (or
// openOrCreateForAppend), also after a failed write or close: the file is
// cut back to where writing began and what a mark cut off is written back,
// and the file is closed. Cannot fail in a way the caller could act on: a
// file that can no longer be changed keeps what reached it.
void cancelAppend(TextFile& f);
// At most `capacity` characters into line; the rest of the line is skipped.
uint16_t readLine(TextFile& f, uint8_t* line, uint16_t capacity, uint16_t& length);
uint16_t textAtEnd(TextFile& f, bool& atEnd);  // at the end or before a character 26
// The lines of a text that a listing must draw, without reading every
// line. The listing writes each line, cut to `width` characters as readLine
// cuts them, on the bottom row of the screen, which then scrolls, and the
// screen is shown at every `stop` among those characters: so a line shapes
// what is shown only while fewer than `count` lines (at most maxTailLines)
// follow it, or up to a following line that holds `stop`. From the reader's
// position to the end of its text, each nextShownLines gives the next
// group, oldest first, line i in `width` bytes from lines + i * width, its
// length lengths[i], got of them (both have room for `count` lines): the lines up to and including the next
// line that holds `stop`, at most `count` of them and none that an earlier
// group gave; when no such line is left, the last `count` lines after the
// last group, and `last` is true and f is at the end of its text. Drawn
// group after group, they give the screen that drawing every line gives,
// at every `stop` and at the end.
//
// beginShownLines starts; taken is false when the platform has no block to
// read the text in (file_port.h) or the file is too large for it: f is
// then where it was, to be read line by line. Between the calls f is used
// for nothing else.
constexpr uint8_t maxTailLines = 32;
uint16_t beginShownLines(TextFile& f, uint8_t stop, uint8_t count, uint8_t width, bool& taken);
uint16_t nextShownLines(TextFile& f, uint8_t* lines, uint8_t* lengths, uint8_t& got, bool& last);
uint16_t writeText(TextFile& f, TextView text);
uint16_t writeTextLine(TextFile& f, TextView text);
uint16_t closeTextFile(TextFile& f);  // written data reach the device

// --- the end of a run ------------------------------------------------------------
[[noreturn]] void exitProgram(uint8_t code);
// The end of a run that granted access: exit code 0, and a program that
// started the lock and waits for its word is told that access was granted
// (ending with 0 alone tells it nothing).
[[noreturn]] void exitAfterGrant();
// The machine restarts from its firmware (host: exit status 250).
[[noreturn]] void coldRestart();
// The console's stop when no key can come (console.h, consoleStart): exit
// status 254 when the keys of a file ran out, the run-time error 30 when
// the input ended.
[[noreturn]] void stopForWantOfKeys(bool inputEnded);
// Reports the error number in one line and ends with it as the exit status.
[[noreturn]] void runtimeError(uint16_t code);
// runtimeError(code) unless code is 0.
inline void mustSucceed(uint16_t code) {
    if (code != 0) runtimeError(code);
}
