// System services: clock, delay, random numbers, environment, file search,
// files and the end of the program. File operations return 0 or the
// operating system's error number (DOS numbering: 2 file not found, 3 path
// not found, 5 access denied, 100 read past the end, 101 disk full); the
// caller decides whether to test it or to stop with runtimeError.
#pragma once
#include "src/base/types.h"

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
struct PathText {
    uint16_t length;
    char text[1024];  // NUL-terminated as well
};
// The value of the variable, looked up under the name in upper case; empty
// when absent. Cannot fail.
void environmentValue(const char* name, PathText& value);
// The bare name first, then each entry of the list (DOS: ';' between
// entries, '\' added unless the entry ends in '\' or ':'; Linux: ':' and
// '/'). Only a plain file counts. Empty result when none exists.
void searchFile(const char* name, const PathText& list, PathText& result);
// True when a plain, non-hidden, non-system file of that name exists (so
// not a test for whether a name is free: see openOrCreateForAppend).
bool fileExists(const char* name);
// True when fileExists is true for one of the `count` names, asked at once
// (on Linux one pass over the directory for bare names, instead of one for
// each name that is missing).
bool anyFileExists(const char* const* names, int count);

// What lies under a name, found whatever its attributes (hidden and system
// files too): nothing, a file (its size, and its attributes), or something
// that is no file (a directory, a device, a volume label). Cannot fail: an
// entry that cannot be asked about counts as something else.
enum class EntryKind : uint8_t { none, file, other };
// The attributes as DOS numbers them; on Linux a file without any write
// permission is read-only, and the others are never set.
namespace fileAttribute {
constexpr uint8_t readOnly = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t archive = 0x20;
}  // namespace fileAttribute
struct EntryInfo {
    EntryKind kind;
    uint32_t size;  // the low 32 bits of a file's size
    uint8_t attributes;
};
void lookUpEntry(const char* name, EntryInfo& info);
// Gives a file the attributes (hidden, system, archive; DOS). 0 or the
// error; Linux has none of them to set and returns 0.
uint16_t setFileAttributes(const char* name, uint8_t attributes);

// --- one change of the installation at a time ---------------------------------
// Takes the installation's lock for the files of the current directory
// (Linux: an exclusive lock on the directory, which the other programs of
// the installation take as well; DOS runs one program at a time, and it is
// always free there). With `wait` false, false at once when another program
// holds it; with `wait` true the call waits for it. Calls nest: the lock is
// given back at the unlock that matches the first call.
bool lockInstallation(bool wait);
void unlockInstallation();

// --- files of fixed-size records ------------------------------------------------
struct RecordFile {
    int handle;
    uint16_t recordSize;
};
uint16_t openRecordFile(RecordFile& f, const char* name, uint16_t recordSize);    // existing, read and write
uint16_t openRecordFileForReading(RecordFile& f, const char* name, uint16_t recordSize);
// Who may read a file that is created: whom the system's defaults let (the
// logs, the settings), or its owner alone (the password file and copies of
// it, whose codes can be turned back into a password). Linux only: DOS
// files have no owner.
enum class NewFileReaders : uint8_t { usual, ownerOnly };
// Emptied if it exists (which keeps its permissions).
uint16_t createRecordFile(RecordFile& f, const char* name, uint16_t recordSize,
                          NewFileReaders readers = NewFileReaders::usual);
uint16_t readRecord(RecordFile& f, uint8_t* record);         // 100 when the record is cut short
uint16_t writeRecord(RecordFile& f, const uint8_t* record);  // 101 when the disk is full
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
// Copies the rest of `from`, from its position to its end whatever its
// length, to `to` at its position, in blocks; the record sizes play no part.
uint16_t copyRestOfFile(RecordFile& from, RecordFile& to);

// --- whole files ----------------------------------------------------------------
// Makes `to` the file `from` was, replacing a file `to` (which keeps its
// name's spelling and, on Linux, its permissions). On Linux the change is
// one step; DOS deletes `to` first, so a run cut off in between leaves only
// `from`. 0 or the error.
uint16_t renameFile(const char* from, const char* to);
// 0 or the error (2 when there is no such file).
uint16_t deleteFile(const char* name);
// Makes `path` the current directory. 0 or the error.
uint16_t changeDirectory(const char* path);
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
// What readLine would give line by line from here until textAtEnd, without
// reading every line: when the text before its end holds no character
// `stop`, its last `count` lines (at most maxTailLines; fewer when it has
// fewer), oldest first, line i in `width` bytes from lines + i * width,
// cut to `width` characters as readLine cuts them, its length lengths[i];
// got says how many, taken is true and f is at the end of the text. When
// the text holds `stop` or a read fails, taken is false and f is where it
// was, to be read line by line. Fails only when f cannot be put back.
constexpr uint8_t maxTailLines = 32;
uint16_t tailLines(TextFile& f, uint8_t stop, uint8_t count, uint8_t width, uint8_t* lines, uint8_t* lengths,
                   uint8_t& got, bool& taken);
uint16_t writeText(TextFile& f, TextView text);
uint16_t writeTextLine(TextFile& f, TextView text);
uint16_t closeTextFile(TextFile& f);  // written data reach the device

// --- the end of a run ------------------------------------------------------------
[[noreturn]] void exitProgram(uint8_t code);
// The machine restarts from its firmware (host: exit status 250).
[[noreturn]] void coldRestart();
// Reports the error number in one line and ends with it as the exit status.
[[noreturn]] void runtimeError(uint16_t code);
// runtimeError(code) unless code is 0.
inline void mustSucceed(uint16_t code) {
    if (code != 0) runtimeError(code);
}
