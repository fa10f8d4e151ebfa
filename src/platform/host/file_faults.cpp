// The file port of the unit tests (see file_faults.h): each call is looked
// at for an injected fault, then passed to the Linux files.
#include "src/platform/host/file_faults.h"

#include "src/platform/error_numbers.h"
#include "src/platform/file_port.h"
#include "src/platform/file_system_port.h"
#include "src/platform/host/linux_files.h"

namespace fileFaults {
namespace {

// Stands between the portable file calls and linuxFiles. A port function first asks failure(),
// which counts the call and picks an injected error; those that open, change or remove a file then
// test the read-only rules, and only then does the Linux function run. Faults go by file name
// while later calls bring just a handle, so open and create record the name in openFiles. Once
// fillDisk has set a limit, growing writes draw on room, and emptying, cutting, replacing or
// deleting a file pays back into it. Write and close differ from the rest: they can still reach
// Linux after an injected error.
struct Standing {
    Fault fault;
    uint32_t hits;  // calls it hit so far
    bool spent;     // a fault of one call that has failed it
};
constexpr int mostFaults = 16;
Standing standing[mostFaults];
int faultCount = 0;

constexpr int mostReadOnly = 8;
const char* readOnlyFiles[mostReadOnly];
int readOnlyCount = 0;
bool everyFileReadOnly = false;

bool diskFull = false;
uint64_t room = 0;

uint32_t callCount[operationCount];

// The open files: the name each was opened by (its last part), and
// whether it has been written since.
constexpr int nameSize = 256;
struct OpenFile {
    bool inUse;
    int handle;
    bool written;
    char name[nameSize];
};
constexpr int mostOpen = 64;
OpenFile openFiles[mostOpen];

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const char* lastPart(const char* name) {
    const char* last = name;
    for (const char* p = name; *p != 0; ++p)
        if (*p == '/') last = p + 1;
    return last;
}

// A null name matches nothing, so a handle without a recorded name is hit only by faults that name
// no file. Directories play no part: "a/X.DAT" and "b/x.dat" count as the same file.
bool sameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    a = lastPart(a);
    b = lastPart(b);
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (folded(*a) != folded(*b)) return false;
    return *a == *b;
}

OpenFile* openFileOf(int handle) {
    for (OpenFile& f : openFiles)
        if (f.inUse && f.handle == handle) return &f;
    return nullptr;
}

// Prefers the slot that already holds this handle over a free one, so a descriptor number used
// again never has two entries.
void remember(int handle, const char* name) {
    OpenFile* f = openFileOf(handle);
    for (int i = 0; f == nullptr && i < mostOpen; ++i)
        if (!openFiles[i].inUse) f = &openFiles[i];
    if (f == nullptr) return;  // more than the tests ever hold open
    *f = OpenFile{true, handle, false, {}};
    // The slot was zeroed just above, so stopping after 255 characters leaves the closing zero in
    // place.
    const char* last = lastPart(name);
    for (int i = 0; last[i] != 0 && i + 1 < nameSize; ++i) f->name[i] = last[i];
}

const char* nameOf(int handle) {
    OpenFile* f = openFileOf(handle);
    return f != nullptr ? f->name : nullptr;
}

// A call of `operation` on the file `name` (or, for a rename, on
// `other`): every fault that hits it counts it, and the error of the first
// one whose turn it is comes back (0: none). `written` gets the bytes a
// failing write still writes.
uint16_t failure(Operation operation, const char* name, const char* other = nullptr, uint16_t* written = nullptr) {
    ++callCount[static_cast<int>(operation)];
    uint16_t error = 0;
    for (int i = 0; i < faultCount; ++i) {
        Standing& s = standing[i];
        const Fault& f = s.fault;
        if (f.operation != operation) continue;
        bool onIt = operation == Operation::lock || f.file == nullptr || sameFile(f.file, name) ||
                    sameFile(f.file, other);
        // The order of these tests matters: hits++ still runs for a fault when an earlier one has
        // given the error, but not for a spent one. With after = 2, hits 0 and 1 pass and the
        // third call fails, since 2 < 2 is false. A `once` fault that comes second to another is
        // not spent and waits for a later call.
        if (!onIt || s.spent || s.hits++ < f.after || error != 0) continue;
        if (f.once) s.spent = true;
        if (written != nullptr) *written = f.written;
        error = f.error;
    }
    return error;
}

bool readOnly(const char* name) {
    if (everyFileReadOnly) return true;
    for (int i = 0; i < readOnlyCount; ++i)
        if (sameFile(readOnlyFiles[i], name)) return true;
    return false;
}

// The size of the file under the name, 0 when there is none: what
// replacing or deleting it frees.
uint64_t sizeOf(const char* name) {
    EntryInfo e;
    lookUpEntry(name, e);
    return e.kind == EntryKind::file ? e.size : 0;
}

// Adds up even while no full disk is set; fillDisk overwrites the sum, so space freed before it
// does not count.
void freed(uint64_t bytes) { room += bytes; }

constexpr int notOpen = -1;

uint16_t created(uint16_t (*create)(const char*, int&, NewFileReaders), const char* name, int& handle,
                 NewFileReaders readers) {
    uint16_t error = failure(Operation::create, name);
    if (error == 0 && readOnly(name)) error = dosError::accessDenied;
    if (error != 0) {
        handle = notOpen;
        return error;
    }
    // Measured before the create, which empties or deletes the old file, and credited only once
    // the create has succeeded.
    uint64_t emptied = sizeOf(name);
    error = create(name, handle, readers);
    if (error != 0) return error;
    freed(emptied);
    remember(handle, name);
    return 0;
}

}  // namespace

// A fault beyond the sixteenth is dropped without notice.
void inject(const Fault& fault) {
    if (faultCount < mostFaults) standing[faultCount++] = Standing{fault, 0, false};
}

// Keeps the pointer, not a copy, so the text must live until clear(); a ninth name is ignored.
void makeReadOnly(const char* file) {
    if (file == nullptr) everyFileReadOnly = true;
    else if (readOnlyCount < mostReadOnly) readOnlyFiles[readOnlyCount++] = file;
}

void fillDisk(uint32_t bytes) {
    diskFull = true;
    room = bytes;
}

// Leaves openFiles alone, as handles still open need their names for later faults. The old entries
// of standing need no wiping, since inject writes a whole new one.
void clear() {
    faultCount = 0;
    readOnlyCount = 0;
    everyFileReadOnly = false;
    diskFull = false;
    room = 0;
    for (uint32_t& n : callCount) n = 0;
}

uint32_t calls(Operation operation) { return callCount[static_cast<int>(operation)]; }

}  // namespace fileFaults

using fileFaults::Operation;

uint16_t portOpenFile(const char* name, FileAccess access, int& handle) {
    // Asked before the read-only test, so the call is counted in either case and an injected error
    // wins over access denied.
    uint16_t error = fileFaults::failure(Operation::open, name);
    if (error == 0 && access == FileAccess::readingAndWriting && fileFaults::readOnly(name))
        error = dosError::accessDenied;
    if (error != 0) {
        handle = fileFaults::notOpen;
        return error;
    }
    error = linuxFiles::openFile(name, access, handle);
    if (error == 0) fileFaults::remember(handle, name);
    return error;
}

uint16_t portCreateFile(const char* name, int& handle, NewFileReaders readers) {
    return fileFaults::created(linuxFiles::createFile, name, handle, readers);
}

uint16_t portCreateNewFile(const char* name, int& handle, NewFileReaders readers) {
    return fileFaults::created(linuxFiles::createNewFile, name, handle, readers);
}

uint16_t portReadBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got) {
    // Set at once, so that an injected failure reports no bytes.
    got = 0;
    uint16_t error = fileFaults::failure(Operation::read, fileFaults::nameOf(handle));
    return error != 0 ? error : linuxFiles::readBytes(handle, data, count, got);
}

uint16_t portWriteBytes(int handle, const uint8_t* data, uint16_t count) {
    const char* name = fileFaults::nameOf(handle);
    uint16_t reaching = count;  // the bytes that reach the file
    // Without a fault `reaching` stays at count; a fault replaces it with its own `written`, 0 by
    // default.
    uint16_t error = fileFaults::failure(Operation::write, name, nullptr, &reaching);
    if (error == 0 && name != nullptr && fileFaults::readOnly(name)) {
        error = dosError::accessDenied;
        reaching = 0;
    }
    // A fault may allow more bytes than the caller passed; uncapped, the write would read past the
    // end of data.
    if (reaching > count) reaching = count;
    // A full disk takes only what makes the file no longer than its room.
    FileOffset position = 0, size = 0;
    // portPositionAndSize is not a faulted operation, so measuring neither fails by injection nor
    // changes the counts.
    bool measured = fileFaults::diskFull && portPositionAndSize(handle, position, size) == 0;
    // With size 100, room 10 and position 100, a write of 30 would end at 130, past 110, so 10
    // bytes go out and the call reports a full disk. From position 60 it ends at 90 and is not
    // limited. An injected error is kept.
    if (measured && position + reaching > size + fileFaults::room) {
        reaching = size + fileFaults::room > position ? static_cast<uint16_t>(size + fileFaults::room - position) : 0;
        if (error == 0) error = dosError::diskFull;
    }
    uint16_t done = reaching > 0 ? linuxFiles::writeBytes(handle, data, reaching) : 0;
    FileOffset after = 0, grown = size;
    // Charges the growth measured after the write, so overwriting costs nothing and a Linux write
    // that stopped early pays only for what it added.
    if (measured && portPositionAndSize(handle, after, grown) == 0 && grown > size) fileFaults::room -= grown - size;
    // Set for a failed write too, so that the close still asks for a commit fault.
    if (fileFaults::OpenFile* f = fileFaults::openFileOf(handle)) f->written = f->written || count > 0;
    return error != 0 ? error : done;
}

uint16_t portSeek(int handle, FileOffset offset) {
    uint16_t error = fileFaults::failure(Operation::seek, fileFaults::nameOf(handle));
    return error != 0 ? error : linuxFiles::seek(handle, offset);
}

uint16_t portTruncate(int handle) {
    const char* name = fileFaults::nameOf(handle);
    uint16_t error = fileFaults::failure(Operation::truncate, name);
    if (error == 0 && name != nullptr && fileFaults::readOnly(name)) error = dosError::accessDenied;
    if (error != 0) return error;
    // Taken before the cut, which makes the size equal to the position and would hide what was
    // freed.
    FileOffset position = 0, size = 0;
    portPositionAndSize(handle, position, size);
    error = linuxFiles::truncate(handle);
    if (error == 0 && size > position) fileFaults::freed(size - position);
    return error;
}

// The file is closed whatever fails, as the port's contract says.
uint16_t portCloseFile(int& handle) {
    // Looked up first, because the Linux close sets handle to -1 and the slot could no longer be
    // found by it.
    fileFaults::OpenFile* f = fileFaults::openFileOf(handle);
    const char* name = f != nullptr ? f->name : nullptr;
    uint16_t error = 0;
    // When a commit fault fires, the close operation is neither asked nor counted.
    if (f != nullptr && f->written) error = fileFaults::failure(Operation::commit, name);
    if (error == 0) error = fileFaults::failure(Operation::close, name);
    uint16_t closed = linuxFiles::closeFile(handle);
    if (f != nullptr) f->inUse = false;
    return error != 0 ? error : closed;
}

uint16_t renameFile(const char* from, const char* to) {
    uint16_t error = fileFaults::failure(Operation::rename, from, to);
    if (error == 0 && (fileFaults::readOnly(from) || fileFaults::readOnly(to))) error = dosError::accessDenied;
    if (error != 0) return error;
    // Read before the rename replaces the target; 0 when there is none.
    uint64_t replaced = fileFaults::sizeOf(to);
    error = linuxFiles::renameFile(from, to);
    if (error == 0) fileFaults::freed(replaced);
    return error;
}

uint16_t deleteFile(const char* name) {
    uint16_t error = fileFaults::failure(Operation::remove, name);
    if (error == 0 && fileFaults::readOnly(name)) error = dosError::accessDenied;
    if (error != 0) return error;
    uint64_t size = fileFaults::sizeOf(name);
    error = linuxFiles::deleteFile(name);
    if (error == 0) fileFaults::freed(size);
    return error;
}

uint16_t lockInstallation(bool wait) {
    // No name is needed, since failure() lets a lock fault hit whatever file it names.
    uint16_t error = fileFaults::failure(Operation::lock, nullptr);
    return error != 0 ? error : linuxFiles::lockInstallation(wait);
}
