// What each platform supplies on the names of its file system, and the
// services pass on to the steps as they are (system.h includes this): the
// environment, whether files exist, what lies under a name and its
// attributes, rename, delete, the current directory, the installation's
// lock, and who may read a file that is created. Calls on files return 0
// or a DOS error number (error_numbers.h).
#pragma once
#include "src/base/types.h"

// --- environment ------------------------------------------------------------------
struct PathText {
    uint16_t length;
    char text[1024];  // NUL-terminated as well
};
// The value of the variable, looked up under the name in upper case; empty
// when absent. Cannot fail.
void environmentValue(const char* name, PathText& value);

// --- entries ----------------------------------------------------------------------
// True when a plain, non-hidden, non-system file of that name exists (so
// not a test for whether a name is free: see openOrCreateForAppend).
bool fileExists(const char* name);
// True when fileExists is true for one of the `count` names, asked at once
// (on Linux one pass over the directory for bare names, instead of one for
// each name that is missing).
bool anyFileExists(const char* const* names, int count);
// The same, and true as well when one of the names is a symbolic link,
// wherever it leads (Linux; DOS has none).
bool anyFileOrLinkExists(const char* const* names, int count);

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
    // The name is a symbolic link (Linux; DOS has none): kind, size and
    // attributes are those of what it leads to (other when it leads nowhere).
    bool link;
};
void lookUpEntry(const char* name, EntryInfo& info);
// Gives a file the attributes (hidden, system, archive; DOS). 0 or the
// error; Linux has none of them to set and returns 0.
uint16_t setFileAttributes(const char* name, uint8_t attributes);

// --- one change of the installation at a time ---------------------------------
// Takes the installation's lock for the files of the current directory
// (Linux: an exclusive lock on the directory, which the other programs of
// the installation take as well; DOS runs one program at a time, and it is
// always free there). 0 when it is held; with `wait` false,
// installationBusy at once when another program holds it (with `wait` true
// the call waits for it); else the error that kept it from being taken
// (Linux: the directory could not be opened, 5 when it may not be read, or
// not locked). A call that fails holds nothing: it is never taken for a
// lock that is held. Calls nest: the lock is given back at the unlock that
// matches the first call that took it; an unlock while nothing is held
// does nothing.
constexpr uint16_t installationBusy = 33;  // DOS's "lock violation"
uint16_t lockInstallation(bool wait);
void unlockInstallation();

// --- creating files ---------------------------------------------------------------
// Who may read a file that is created: whom the system's defaults let (the
// logs, the settings), or its owner alone (the password file and copies of
// it, whose codes can be turned back into a password). Linux only: DOS
// files have no owner.
enum class NewFileReaders : uint8_t { usual, ownerOnly };

// --- whole files --------------------------------------------------------------------
// Makes `to` the file `from` was, replacing a file `to` (which keeps its
// name's spelling and, on Linux, its permissions). On Linux the change is
// one step; DOS deletes `to` first, so a run cut off in between leaves only
// `from`. 0 or the error.
uint16_t renameFile(const char* from, const char* to);
// 0 or the error (2 when there is no such file).
uint16_t deleteFile(const char* name);
// Makes `path` the current directory. 0 or the error.
uint16_t changeDirectory(const char* path);
