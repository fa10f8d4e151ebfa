// POSIX files, environment and file search: the raw file operations under
// the portable record and text files (file_port.h), the environment and the
// existence of files; the part of the system services that the real Linux
// program and the simulated machine share.
//
// Every file operation returns 0 or a DOS error number:
//   2 file not found, 3 path not found, 4 too many open files,
//   5 access denied, 6 invalid handle, 101 disk full, 29 write fault,
//   30 read fault.
//
// Names are DOS names: a bare name is looked up in the current directory,
// and when no entry of exactly that spelling exists, an entry that differs
// only in ASCII letter case is used instead (a "VESTRIK.001" written by a DOS
// tool is the file "Vestrik.001"). A name with a '/' is a path; only its last
// component is matched that way. A new file takes the spelling of an
// existing one that matches, so two files never differ only in case.
//
// Every file that was written is flushed to the device before it is closed:
// its data and what it takes to read them back, its size and its blocks
// (fdatasync; the times of the change follow with the system's own
// write-back, so a rewrite in place waits for no journal commit). A file
// that the open created also has its directory flushed then, after the
// file, so that the new name is on the device with it. A failure of the
// file's flush is reported by the close.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <limits.h>
#include <stdio.h>

#include "src/platform/error_numbers.h"
#include "src/platform/file_port.h"
#include "src/platform/file_system_port.h"
#include "src/platform/host/linux_files.h"

namespace {


constexpr int closedHandle = -1;

// The DOS number of an errno; `otherwise` for everything without its own.
uint16_t dosNumber(int err, uint16_t otherwise) {
    switch (err) {
    case ENOENT: return dosError::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dosError::pathNotFound;
    case EMFILE:
    case ENFILE: return dosError::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return dosError::accessDenied;
    case EBADF: return dosError::invalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dosError::diskFull;
    default: return otherwise;
    }
}

// --- the handles this module has opened ---------------------------------------
// A handle that is not in this table (never opened, already closed, or a
// zeroed record) is refused with 6 instead of reaching some other descriptor.
struct OpenFile {
    bool inUse;     // a zeroed slot is free
    int fd;
    bool writable;  // opened for writing
    bool written;   // changed since it was opened: flush before the close
    // The descriptor's offset and the file's size, kept here as they change
    // (only this module moves the offset), so that asking for them costs no
    // system call. As on DOS, the size is the one the file had when it was
    // opened, changed by what was written and cut through this handle.
    FileOffset offset;
    FileOffset size;
    // A file opened only for reading is read ahead in large pieces, so that
    // the small reads of the text and record files above (128 bytes at a
    // time) cost no system call each: bytes read from the file but not yet
    // handed out, from `aheadPos` to `aheadEnd`. The buffer is not cleared
    // when it is made, so a small file touches only the memory it fills.
    uint8_t* ahead;
    size_t aheadCapacity;
    size_t aheadPos;
    size_t aheadEnd;
    size_t aheadLeft() const { return aheadEnd - aheadPos; }
    bool created;    // the open created the file: its directory is flushed at the close
};

constexpr size_t readAheadSize = 64 * 1024;
constexpr size_t smallestReadAhead = 4 * 1024;

// More files than the lock and its tool ever hold open at once (three).
constexpr int tableSize = 64;
OpenFile openFiles[tableSize];

// The directory of each file the open created, by slot: apart from the
// table, so that looking a handle up touches none of it.
struct Path {
    char text[PATH_MAX];
};
Path createdIn[tableSize];

OpenFile* freeSlot() {
    for (OpenFile& f : openFiles)
        if (!f.inUse) return &f;
    return nullptr;
}

// The handle looked up last, since a review asks for the same one at every
// line.
OpenFile* lastFile = nullptr;

OpenFile* lookUp(int handle) {
    if (lastFile != nullptr && lastFile->inUse && lastFile->fd == handle) return lastFile;
    for (OpenFile& f : openFiles)
        if (f.inUse && f.fd == handle) return lastFile = &f;
    return nullptr;
}

void forget(OpenFile* file) {
    free(file->ahead);
    *file = OpenFile{};
}

// --- names -------------------------------------------------------------------------

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (foldCase(*a) != foldCase(*b)) return false;
    return *a == *b;
}

// Whether an entry of a directory is a better match for `wanted` than
// `best` (nullptr: none yet): its name differs from `wanted` only in letter
// case, and it is the exact spelling, or comes first in byte order where
// `best` is not the exact spelling.
bool matchesBetter(const char* entry, const char* wanted, const char* best) {
    if (!sameNameIgnoringCase(entry, wanted)) return false;
    if (best == nullptr) return true;
    if (strcmp(best, wanted) == 0) return false;
    return strcmp(entry, wanted) == 0 || strcmp(entry, best) < 0;
}

bool copyName(const char* name, Path& path) {
    size_t n = strlen(name);
    if (n >= sizeof path.text) return false;
    memcpy(path.text, name, n + 1);
    return true;
}

bool entryExists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

// Where the last component of a path starts: after its last '/', or at 0.
size_t lastComponent(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// The directory a path lies in.
void directoryOf(const char* path, Path& directory) {
    size_t last = lastComponent(path);
    if (last == 0) {
        directory.text[0] = '.';
        directory.text[1] = 0;
    } else if (last == 1) {
        directory.text[0] = '/';
        directory.text[1] = 0;
    } else {
        memcpy(directory.text, path, last - 1);
        directory.text[last - 1] = 0;
    }
}

// The name to use for `name`, in `path`: the name itself when an entry of
// exactly that spelling exists (or when nothing matches), otherwise the
// first entry, in byte order, of its directory whose name differs only in
// letter case. `exact` is set when the entry of exactly that spelling exists
// and is no symbolic link: then `exactEntry` holds what stat would say of
// it. False for a name longer than any path.
bool resolveName(const char* name, Path& path, bool* exact = nullptr, struct stat* exactEntry = nullptr) {
    if (exact != nullptr) *exact = false;
    if (!copyName(name, path)) return false;
    if (path.text[0] == 0) return true;
    struct stat st;
    if (lstat(path.text, &st) == 0) {
        if (exact != nullptr && !S_ISLNK(st.st_mode)) {
            *exact = true;
            *exactEntry = st;
        }
        return true;
    }
    size_t last = lastComponent(path.text);
    if (path.text[last] == 0) return true;
    Path directory;
    directoryOf(path.text, directory);
    DIR* dir = opendir(directory.text);
    if (dir == nullptr) return true;
    const char* wanted = name + last;
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (!matchesBetter(entry->d_name, wanted, found ? path.text + last : nullptr)) continue;
        memcpy(path.text + last, entry->d_name, strlen(entry->d_name) + 1);  // as long as `wanted`
        found = true;
    }
    closedir(dir);
    return true;
}

// After ENOENT: 3 when the directory part of the name is missing (or is not
// a directory), else 2.
uint16_t missingError(const char* path) {
    if (lastComponent(path) <= 1) return dosError::fileNotFound;  // "." or "/" is there
    Path directory;
    directoryOf(path, directory);
    struct stat st;
    if (stat(directory.text, &st) != 0 || !S_ISDIR(st.st_mode)) return dosError::pathNotFound;
    return dosError::fileNotFound;
}

bool isPlainFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A plain file (or a link to one), its name matched in any case.
bool plainFileNamed(const char* name) {
    bool exact;
    struct stat st;
    Path path;
    if (!resolveName(name, path, &exact, &st)) return false;
    return exact ? S_ISREG(st.st_mode) : isPlainFile(path.text);
}

void flushDirectory(const Path& directory) {
    int fd = open(directory.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void flushDirectoryOf(const char* path) {
    Path directory;
    directoryOf(path, directory);
    flushDirectory(directory);
}

// A write past the process's file-size limit (ulimit -f) would end the
// program with SIGXFSZ in the middle of an entry; ignored, the write fails
// with EFBIG instead, which is reported as a full disk (101).
void letWritesPastTheSizeLimitFail() {
    static bool done = false;
    if (done) return;
    signal(SIGXFSZ, SIG_IGN);
    done = true;
}

// --- opening -------------------------------------------------------------------------

// CreateNew: a file made new (O_EXCL), never through a symbolic link.
enum class Mode { Read, ReadWrite, Create, CreateNew };

// For a new file: a file of that name is deleted; anything else there (a
// symbolic link, wherever it leads, a directory) and a read-only file stay
// and are refused with 5.
uint16_t clearTheWayForANewFile(const char* path) {
    struct stat there;
    if (lstat(path, &there) != 0) return 0;
    if (!S_ISREG(there.st_mode) || (there.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dosError::accessDenied;
    if (unlink(path) != 0 && errno != ENOENT) return dosNumber(errno, dosError::accessDenied);
    return 0;
}

// Opens `name` (resolved) and registers the descriptor. Only a regular file
// (or a link to one, except for CreateNew) is a data file: a directory, a
// device (/dev/null would swallow every entry, /dev/zero never ends), a
// FIFO or a socket is refused with 5, before it is opened where it can be
// told, so that opening it has no effect of its own and never blocks.
uint16_t openAs(const char* name, Mode mode, int& handle, mode_t permissions = 0644) {
    handle = closedHandle;
    if (name == nullptr) return dosError::fileNotFound;
    bool known;
    struct stat before;
    Path path;
    if (!resolveName(name, path, &known, &before)) return dosError::pathNotFound;
    if (path.text[0] == 0) return dosError::fileNotFound;
    if (mode != Mode::Read) letWritesPastTheSizeLimitFail();
    if (mode == Mode::CreateNew) {
        uint16_t error = clearTheWayForANewFile(path.text);
        if (error != 0) return error;
        known = false;
    }
    if (!known) known = stat(path.text, &before) == 0;
    bool existedBefore = mode == Mode::Create && (known || entryExists(path.text));
    if (known) {
        if (!S_ISREG(before.st_mode)) return dosError::accessDenied;
        // A file without any write permission is read-only, as a file with
        // the read-only attribute is on DOS: it is not opened for writing,
        // not even by root, whom the system itself would let write.
        if (mode != Mode::Read && (before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dosError::accessDenied;
    }
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    int fd;
    do fd = open(path.text, flags, permissions);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) return missingError(path.text);
        return dosNumber(err, dosError::accessDenied);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return dosError::accessDenied;
    }
    // An entry of this descriptor is left from one closed behind this
    // module's back (a test's clean-up): it is this file's now.
    OpenFile* slot = lookUp(fd);
    if (slot != nullptr) forget(slot);
    slot = freeSlot();
    if (slot == nullptr) {
        close(fd);
        return dosError::tooManyOpenFiles;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    bool created = mode == Mode::CreateNew || (mode == Mode::Create && !existedBefore);
    *slot = OpenFile{true, fd, mode != Mode::Read, mode == Mode::Create || mode == Mode::CreateNew, 0,
                     static_cast<FileOffset>(st.st_size), nullptr, 0, 0, 0, created};
    if (created) directoryOf(path.text, createdIn[slot - openFiles]);
    handle = fd;
    return 0;
}

}  // namespace

// --- the raw file operations ---------------------------------------------------------

uint16_t linuxFiles::openFile(const char* name, FileAccess access, int& handle) {
    return openAs(name, access == FileAccess::reading ? Mode::Read : Mode::ReadWrite, handle);
}

uint16_t linuxFiles::createFile(const char* name, int& handle, NewFileReaders readers) {
    return openAs(name, Mode::Create, handle, readers == NewFileReaders::ownerOnly ? 0600 : 0644);
}

uint16_t linuxFiles::createNewFile(const char* name, int& handle, NewFileReaders readers) {
    return openAs(name, Mode::CreateNew, handle, readers == NewFileReaders::ownerOnly ? 0600 : 0644);
}

bool portHandleIsOpen(int handle) { return lookUp(handle) != nullptr; }

// Reads until `count` bytes have arrived or the data end.
uint16_t linuxFiles::readBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got) {
    got = 0;
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    if (!file->writable) {
        while (got < count) {
            if (file->aheadLeft() == 0) {
                // Room for what is left of the file and one byte more, which
                // tells at once that it ended; a small file takes only a
                // small piece of memory.
                FileOffset left = file->size > file->offset ? file->size - file->offset : 0;
                size_t wanted = left < readAheadSize - 1 ? static_cast<size_t>(left) + 1 : readAheadSize;
                if (wanted < smallestReadAhead) wanted = smallestReadAhead;
                if (wanted > file->aheadCapacity) {
                    uint8_t* bigger = static_cast<uint8_t*>(malloc(wanted));
                    if (bigger == nullptr) return dosError::readFault;
                    free(file->ahead);
                    file->ahead = bigger;
                    file->aheadCapacity = wanted;
                }
                file->aheadPos = 0;
                file->aheadEnd = 0;
                ssize_t n;
                do n = read(handle, file->ahead, file->aheadCapacity);
                while (n < 0 && errno == EINTR);
                if (n < 0) return dosNumber(errno, dosError::readFault);
                if (n == 0) break;
                file->aheadEnd = static_cast<size_t>(n);
                file->offset += static_cast<FileOffset>(n);
            }
            size_t take = static_cast<size_t>(count - got);
            if (take > file->aheadLeft()) take = file->aheadLeft();
            memcpy(data + got, file->ahead + file->aheadPos, take);
            file->aheadPos += take;
            got = static_cast<uint16_t>(got + take);
        }
        return 0;
    }
    while (got < count) {
        ssize_t n = read(handle, data + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return dosNumber(errno, dosError::readFault);
        }
        if (n == 0) break;
        got = static_cast<uint16_t>(got + n);
        file->offset += static_cast<FileOffset>(n);
    }
    return 0;
}

uint16_t linuxFiles::writeBytes(int handle, const uint8_t* data, uint16_t count) {
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    if (!file->writable) return dosError::accessDenied;
    if (count == 0) return 0;
    file->written = true;
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(handle, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return dosNumber(errno, dosError::writeFault);
        }
        if (n == 0) return dosError::diskFull;  // nothing more fits
        done += static_cast<size_t>(n);
        file->offset += static_cast<FileOffset>(n);
        if (file->offset > file->size) file->size = file->offset;
    }
    return 0;
}

uint16_t linuxFiles::seek(int handle, FileOffset offset) {
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    bool nothingAhead = file->aheadLeft() == 0;
    file->aheadPos = 0;
    file->aheadEnd = 0;
    if (nothingAhead && offset == file->offset) return 0;  // there already
    if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return dosNumber(errno, dosError::readFault);
    file->offset = offset;
    return 0;
}

uint16_t portPositionAndSize(int handle, FileOffset& position, FileOffset& size) {
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    // The bytes read ahead are not read yet.
    position = file->offset - file->aheadLeft();
    size = file->size;
    return 0;
}

uint16_t linuxFiles::truncate(int handle) {
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    if (!file->writable) return dosError::accessDenied;
    // A file that ends there already keeps its bytes either way; left
    // alone, it has no change of its size and times to flush.
    if (file->size == file->offset) return 0;
    file->written = true;
    int r;
    do r = ftruncate(handle, static_cast<off_t>(file->offset));
    while (r != 0 && errno == EINTR);
    if (r != 0) return dosNumber(errno, dosError::writeFault);
    file->size = file->offset;
    return 0;
}

// Flushes a written file, closes it and forgets the handle.
uint16_t linuxFiles::closeFile(int& handle) {
    OpenFile* file = lookUp(handle);
    if (file == nullptr) return dosError::invalidHandle;
    uint16_t result = 0;
    // EINVAL and EROFS: a file that cannot be flushed (a special file system).
    if (file->written && fdatasync(handle) != 0 && errno != EINVAL && errno != EROFS)
        result = dosNumber(errno, dosError::writeFault);
    if (file->created) flushDirectory(createdIn[file - openFiles]);
    forget(file);
    if (close(handle) != 0 && errno != EINTR && result == 0) result = dosNumber(errno, dosError::writeFault);
    handle = closedHandle;
    return result;
}

// --- environment, search and existence ----------------------------------------------

void environmentValue(const char* name, PathText& value) {
    value.length = 0;
    value.text[0] = 0;
    if (name == nullptr) return;
    char upper[256];
    size_t length = strlen(name);
    if (length >= sizeof upper) return;  // no variable has such a name
    for (size_t i = 0; i <= length; ++i) upper[i] = foldCase(name[i]);
    const char* found = getenv(upper);
    if (found == nullptr) return;
    size_t n = strlen(found);
    if (n > sizeof value.text - 1) n = sizeof value.text - 1;
    memcpy(value.text, found, n);
    value.text[n] = 0;
    value.length = static_cast<uint16_t>(n);
}

// The search list: "/usr/local/bin:/usr/bin" and the like.
extern const char searchListSeparator = ':';
extern const char directorySeparator = '/';

// A plain file (or a link to one), its name matched in any case.
bool portSearchFinds(const char* name) { return plainFileNamed(name); }

bool fileExists(const char* name) {
    if (name == nullptr || *name == 0) return false;
    return plainFileNamed(name);
}

namespace {

bool isLink(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool isPlainFileOrLink(const char* path) { return isLink(path) || isPlainFile(path); }

// What fileExists asks, and a symbolic link as well, its name matched in
// any case.
bool fileOrLinkNamed(const char* name) {
    if (name == nullptr || *name == 0) return false;
    Path path;
    return resolveName(name, path) && isPlainFileOrLink(path.text);
}

// Whether one of the names is an entry that `counts` (asked of its path);
// `named` asks the same of a name. Bare names are matched in one pass over
// the current directory, each to the entry resolveName would give it
// (matchesBetter). Only the entries found are asked what they are. A name
// with a '/' is asked alone.
bool anyEntryCounts(const char* const* names, int count, bool (*named)(const char*), bool (*counts)(const char*)) {
    constexpr int most = 16;
    // Bare names that can be an entry, among the first `most`; any other is
    // asked alone.
    auto inThePass = [&](int i) {
        return i < most && names[i] != nullptr && names[i][0] != 0 && strchr(names[i], '/') == nullptr &&
               strlen(names[i]) <= NAME_MAX;
    };
    bool scan = false;
    for (int i = 0; i < count; ++i) {
        if (inThePass(i)) scan = true;
        else if (names[i] != nullptr && names[i][0] != 0 && named(names[i])) return true;
    }
    if (!scan) return false;
    DIR* dir = opendir(".");
    if (dir == nullptr) {
        for (int i = 0; i < count; ++i)
            if (inThePass(i) && named(names[i])) return true;
        return false;
    }
    char matched[most][NAME_MAX + 1];
    for (int i = 0; i < most; ++i) matched[i][0] = 0;
    while (struct dirent* entry = readdir(dir)) {
        for (int i = 0; i < count; ++i) {
            if (!inThePass(i) || !matchesBetter(entry->d_name, names[i], matched[i][0] ? matched[i] : nullptr))
                continue;
            memcpy(matched[i], entry->d_name, strlen(entry->d_name) + 1);  // as long as names[i]
        }
    }
    closedir(dir);
    for (int i = 0; i < most; ++i)
        if (matched[i][0] != 0 && counts(matched[i])) return true;
    return false;
}

}  // namespace

bool anyFileExists(const char* const* names, int count) {
    return anyEntryCounts(names, count, fileExists, isPlainFile);
}

bool anyFileOrLinkExists(const char* const* names, int count) {
    return anyEntryCounts(names, count, fileOrLinkNamed, isPlainFileOrLink);
}

void lookUpEntry(const char* name, EntryInfo& info) {
    info = EntryInfo{EntryKind::none, 0, 0, false};
    if (name == nullptr || *name == 0) return;
    Path path;
    if (!resolveName(name, path)) {
        info.kind = EntryKind::other;
        return;
    }
    info.link = isLink(path.text);
    struct stat st;
    if (stat(path.text, &st) != 0) {
        // A link to nothing is still something under the name.
        if (errno != ENOENT || entryExists(path.text)) info.kind = EntryKind::other;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        info.kind = EntryKind::other;
        return;
    }
    info.kind = EntryKind::file;
    info.size = static_cast<uint32_t>(st.st_size);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) info.attributes = fileAttribute::readOnly;
}

uint16_t setFileAttributes(const char*, uint8_t) { return 0; }

// --- one change at a time ------------------------------------------------------------

namespace {
int installationLock = -1;  // the directory's descriptor while the lock is held
int lockDepth = 0;
}  // namespace

uint16_t linuxFiles::lockInstallation(bool wait) {
    if (lockDepth > 0) {
        ++lockDepth;
        return 0;
    }
    // A directory that cannot be opened (one that may not be read, EACCES)
    // or locked gives no lock: that is said, never taken for one held.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dosNumber(errno, dosError::accessDenied);
    int result;
    do result = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? installationBusy : dosNumber(err, dosError::accessDenied);
    }
    installationLock = fd;
    ++lockDepth;
    return 0;
}

void unlockInstallation() {
    if (lockDepth == 0 || --lockDepth > 0) return;
    close(installationLock);  // the close gives the lock back
    installationLock = -1;
}

// --- whole files ---------------------------------------------------------------------

// A file without any write permission is read-only, as on DOS, where a file
// with the read-only attribute can be neither deleted nor replaced.
bool readOnlyFile(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

uint16_t linuxFiles::renameFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return dosError::fileNotFound;
    Path source, target;
    if (!resolveName(from, source) || !resolveName(to, target)) return dosError::pathNotFound;
    if (readOnlyFile(target.text)) return dosError::accessDenied;
    struct stat old;
    if (stat(target.text, &old) == 0 && S_ISREG(old.st_mode)) (void)chmod(source.text, old.st_mode & 07777);
    if (rename(source.text, target.text) != 0) {
        int err = errno;
        if (err == ENOENT) return missingError(source.text);
        return dosNumber(err, dosError::accessDenied);
    }
    flushDirectoryOf(target.text);
    return 0;
}

uint16_t linuxFiles::deleteFile(const char* name) {
    if (name == nullptr || *name == 0) return dosError::fileNotFound;
    Path path;
    if (!resolveName(name, path)) return dosError::pathNotFound;
    if (readOnlyFile(path.text)) return dosError::accessDenied;
    if (unlink(path.text) != 0) {
        int err = errno;
        if (err == ENOENT) return missingError(path.text);
        return dosNumber(err, dosError::accessDenied);
    }
    flushDirectoryOf(path.text);
    return 0;
}

uint16_t changeDirectory(const char* path) {
    if (path == nullptr || *path == 0) return dosError::fileNotFound;
    if (chdir(path) != 0) {
        int err = errno;
        return err == ENOENT ? dosError::pathNotFound : dosNumber(err, dosError::accessDenied);
    }
    return 0;
}
