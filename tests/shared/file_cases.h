// The cases of the file layer (the record files, text files, names,
// existence, search, rename and delete of system.h), written once and run
// on both platforms: by the unit tests with the Linux files, and by
// FILECASE.COM with the DOS files (in DOSBox, see tests/e2e/test_dos_files.py).
// Each case runs in an empty current directory of its own and reports every
// check that fails; the table says where a case applies.
//
// The code is freestanding (it is built into a .COM program too): fixed
// buffers, no library.
#pragma once
#include <stdint.h>

#include "src/platform/system.h"

namespace filecases {

// Where a case applies.
enum class Where : uint8_t {
    both,
    linuxOnly,  // Linux names, whose case counts (two files, or directories, that differ only in it)
    dosOnly,    // DOS attributes (hidden, system), which Linux files do not have
};

// What a case has found: the number of failed checks and a line for each
// (while there is room).
struct Outcome {
    uint16_t checks;
    uint16_t failures;
    // The row of a table of cases being run, shown with each failure
    // (nullptr: none).
    const char* row;
    uint16_t used;
    char text[600];
};

struct Case {
    const char* name;
    Where where;
    // True when the case needs a drive that keeps the DOS attributes
    // (read-only, hidden, system) of its files.
    bool needsAttributes;
    void (*run)(Outcome& out);
};

extern const Case cases[];
extern const uint16_t caseCount;

// Runs the case in the current directory: a fresh outcome.
void runCase(const Case& c, Outcome& out);

// An outcome with nothing checked and nothing said; text and decimal
// numbers added to its text while there is room ('\n' ends a line).
void clear(Outcome& out);
void say(Outcome& out, const char* text);
void sayNumber(Outcome& out, uint32_t n);

// --- what each platform's side of the cases supplies ---------------------------
// (tests/unit/files_test.cpp on Linux, tests/dos/filecase.cpp on DOS)

// The separators of a path and of a search list: '/' and ':' on Linux,
// '\' and ';' on DOS.
extern const char pathSeparator;
extern const char listSeparator;

// A file of exactly these bytes, by the platform's own means (not the file
// layer). False when it cannot be made.
bool writeFile(const char* name, const uint8_t* bytes, uint32_t length);
// `count` bytes of the file from `offset` on (fewer at its end), and its
// size. False when it cannot be read.
bool readFilePart(const char* name, uint32_t offset, uint8_t* bytes, uint16_t count, uint16_t& got,
                  uint32_t& size);
bool makeDirectory(const char* name);
// Linux: no write permission; DOS: the read-only attribute.
bool makeReadOnly(const char* name);
// The absolute path of the current directory, without a separator at its
// end unless it is the root.
bool currentDirectory(char* text, uint16_t capacity);
// The byte position of an open record file.
uint32_t positionOf(const RecordFile& f);
// Makes the number of files a program may hold open small enough to reach
// (Linux: a limit of 64 descriptors; DOS has its own 20 handles), and gives
// the old limit back.
bool limitOpenFiles();
void restoreOpenFiles();

}  // namespace filecases
