// The file port of the unit tests: the Linux files (linux_files.h) behind a
// layer that makes any chosen call fail, as SQLite's tests wrap its
// interface to the operating system. So the error paths of the lock and of
// the setup tool run on every machine and for every user: no test needs
// root, chattr, a file-size limit or a special file system to reach one.
// With nothing injected every call goes through as it is.
//
// A fault names an operation, the file it hits (by its name, compared
// without the directories before it and in any letter case; nullptr:
// every file) and the DOS error number (error_numbers.h) the call then
// returns. A call that fails never reaches the Linux files, so it changes
// nothing (but for the bytes of a short write, and the close that the
// port's contract makes at any rate). Faults stand until clear(), which the
// test fixtures call before and after each test; a child process the test
// forks takes them along.
#pragma once
#include "src/base/types.h"

namespace fileFaults {

enum class Operation : uint8_t {
    open,      // portOpenFile, for reading or for writing
    create,    // portCreateFile and portCreateNewFile
    read,      // portReadBytes, the reads into the block as well
    write,     // portWriteBytes
    seek,      // portSeek
    truncate,  // portTruncate
    commit,    // the flush of a written file at its close: the file is
               // closed, with what was written to it, and the close fails
    close,     // portCloseFile of any file, closed all the same
    rename,    // renameFile, the file as the one renamed or the one replaced
    remove,    // deleteFile
    lock,      // lockInstallation (the file plays no part)
};
constexpr int operationCount = 11;

struct Fault {
    Operation operation;
    const char* file;  // the caller's text, which must outlive the fault
    uint16_t error;
    // So many of the calls it hits go through first (0: the first fails).
    uint16_t after = 0;
    // Only that one call fails; otherwise every one it hits from then on.
    bool once = false;
    // For a write: so many of its bytes reach the file before it fails (a
    // short write); none by default.
    uint16_t written = 0;
};

// A further fault; a call fails with the first one that hits it (at most
// 16 stand at once).
void inject(const Fault& fault);

// The file can no longer be changed, as an immutable one (chattr +i): it
// is not opened for writing, not created, not written or cut through a
// handle opened before, not renamed, not replaced by a rename, not
// deleted: each fails with 5 (access denied). It is read as before, and
// lookUpEntry still finds it writable. With nullptr every file is so, as
// on a read-only file system.
void makeReadOnly(const char* file = nullptr);

// The disk is full but for `room` bytes: a write that makes a file longer
// takes from it, and one that needs more writes the bytes that fit (a
// short write) and fails with 101 (disk full); what a truncation, a
// deletion, an emptying create or a replacing rename frees is free again.
void fillDisk(uint32_t room = 0);

// No faults, nothing read-only, no disk full, the calls counted from 0.
void clear();

// The calls of the operation made since clear(), those that failed
// included (a test that fails each call of a run in turn counts them
// first).
uint32_t calls(Operation operation);

}  // namespace fileFaults
