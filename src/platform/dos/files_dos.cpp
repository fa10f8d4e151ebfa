// Files, environment and file search through DOS (INT 21h): the raw file
// operations under the portable record and text files (file_port.h), the
// environment block and the directory search. Every file operation returns
// 0 or the DOS error number (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 6 invalid handle, 29 data the disk refused
// at the commit), and 101 for a write that did not fit on the disk.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/file_port.h"
#include "src/platform/error_numbers.h"
#include "src/platform/file_system_port.h"

namespace {
constexpr int closedHandle = -1;

// The directory a bare name is taken from (setFileDirectory); empty: the
// current one.
// Both buffers begin with the directory and its backslash.
uint8_t fileDirectoryLength;
char qualified[2][68 + 13];

// `name` itself, or, with a directory set and a bare name (no drive, no
// backslash), the directory, a backslash and the name, in buffer `slot`
// (two, for a rename); a name too long for the buffer stays bare.
const char* qualifiedName(const char* name, int slot = 0) {
    if (fileDirectoryLength == 0 || name == nullptr) return name;
    uint16_t length = 0;
    for (; name[length] != 0; ++length)
        if (name[length] == '\\' || name[length] == ':') return name;
    if (length > 12) return name;
    char* to = qualified[slot] + fileDirectoryLength;
    for (uint16_t i = 0; i <= length; ++i) to[i] = name[i];
    return qualified[slot];
}

// The handles this module opened, and those written since (their data are
// committed to the disk before the close). A handle that is not in the set
// (never opened, already closed, a zeroed record whose handle would be
// standard input) is refused with 6.
uint32_t openHandles;
uint32_t writtenHandles;

uint32_t bitOf(int handle) { return 1u << handle; }
bool isOpen(int handle) { return handle >= 0 && handle < 32 && (openHandles & bitOf(handle)) != 0; }


// Opens (3Dh) or creates (3Ch) the file; the new handle joins the set, and
// a created file counts as written.
uint16_t openHandle(uint16_t function, const char* name, int& handle) {
    handle = closedHandle;
    Registers r{};  // CX 0: a created file is a plain one
    r.ax = function;
    r.dx = nearAddress(qualifiedName(name));
    intcall(0x21, r);
    if (r.carry) return r.ax;
    if (r.ax >= 32) {  // more handles than this module keeps track of
        Registers c{};
        c.ax = 0x3E00;
        c.bx = r.ax;
        intcall(0x21, c);
        return dosError::tooManyOpenFiles;
    }
    handle = r.ax;
    openHandles |= bitOf(handle);
    if (function == 0x3C00) writtenHandles |= bitOf(handle);
    else writtenHandles &= ~bitOf(handle);
    return 0;
}

// Reads (3Fh) or writes (40h) count bytes at the position and tells how
// many went; a write of 0 bytes cuts the file there. A write, also one that
// the disk took only in part, marks the handle as written.
uint16_t transfer(uint16_t function, int handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    Registers r{};
    r.ax = function;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = count;
    r.dx = nearAddress(data);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    if (function == 0x4000) writtenHandles |= bitOf(handle);
    done = r.ax;
    return 0;
}

// Moves the position (method 0 from the start, 1 from here, 2 from the
// end) and gives the new one.
uint16_t dosSeek(int handle, uint8_t method, uint32_t offset, uint32_t& position) {
    if (!isOpen(handle)) return dosError::invalidHandle;
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4200 | method);
    r.bx = static_cast<uint16_t>(handle);
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return 0;
}
}  // namespace

bool setFileDirectory(const char* directory) {
    uint8_t length = 0;
    while (directory[length] != 0)
        if (++length > 67) return false;
    uint8_t prefix = length;
    for (char* to : qualified) {
        for (uint8_t i = 0; i < length; ++i) to[i] = directory[i];
        prefix = length;
        if (length > 0 && to[length - 1] != '\\') to[prefix++] = '\\';
    }
    fileDirectoryLength = prefix;
    return true;
}

// --- the raw file operations -----------------------------------------------------------

// Access 0 reads, 2 reads and writes.
uint16_t portOpenFile(const char* name, FileAccess access, int& handle) {
    return openHandle(access == FileAccess::reading ? 0x3D00 : 0x3D02, name, handle);
}

// DOS files have no owner: every file is everyone's. A file that exists
// is emptied in place (opened and cut at 0), so it keeps its attributes:
// DOS refuses to create over a hidden or system file (5), which users give
// the lock's files. Only a missing file is created; a read-only one stays
// refused with 5.
// DOSBox's drives on disk images ignore the write of 0 bytes; there the
// file is created anew after all, which they allow over hidden files.
uint16_t portCreateFile(const char* name, int& handle, NewFileReaders) {
    uint16_t result = openHandle(0x3D02, name, handle);
    if (result == dosError::fileNotFound) return openHandle(0x3C00, name, handle);
    if (result != 0) return result;
    uint16_t written;
    uint32_t size = 0;
    result = transfer(0x4000, handle, nullptr, 0, written);  // at position 0: the file emptied
    if (result == 0) result = dosSeek(handle, 2, 0, size);
    if (result == 0 && size == 0) return 0;
    int opened = handle;
    portCloseFile(opened);
    handle = closedHandle;
    return result != 0 ? result : openHandle(0x3C00, name, handle);
}

// DOS has no symbolic links to write through: a file emptied is a new one.
uint16_t portCreateNewFile(const char* name, int& handle, NewFileReaders readers) {
    return portCreateFile(name, handle, readers);
}

bool portHandleIsOpen(int handle) { return isOpen(handle); }

uint16_t portReadBytes(int handle, uint8_t* data, uint16_t count, uint16_t& got) {
    got = 0;
    if (!isOpen(handle)) return dosError::invalidHandle;
    return transfer(0x3F00, handle, data, count, got);
}

// Writes count bytes (count 0 writes nothing: for DOS a write of 0 bytes
// would cut the file at the position).
uint16_t portWriteBytes(int handle, const uint8_t* data, uint16_t count) {
    if (!isOpen(handle)) return dosError::invalidHandle;
    if (count == 0) return 0;
    uint16_t written;
    uint16_t result = transfer(0x4000, handle, data, count, written);
    if (result != 0) return result;
    return written == count ? 0 : dosError::diskFull;
}

// DOS positions are 32 bits: the upper bits of the offset are dropped.
uint16_t portSeek(int handle, FileOffset offset) {
    uint32_t position;
    return dosSeek(handle, 0, static_cast<uint32_t>(offset), position);
}

uint16_t portPositionAndSize(int handle, FileOffset& position, FileOffset& size) {
    uint32_t here = 0, end = 0, back;
    uint16_t result = dosSeek(handle, 1, 0, here);
    if (result == 0) result = dosSeek(handle, 2, 0, end);
    if (result == 0) result = dosSeek(handle, 0, here, back);
    position = here;
    size = end;
    return result;
}

// A write of 0 bytes cuts the file at the position.
uint16_t portTruncate(int handle) {
    if (!isOpen(handle)) return dosError::invalidHandle;
    uint16_t written;
    return transfer(0x4000, handle, nullptr, 0, written);
}

// Commits a written file to the disk, then closes it. A write that the
// kernel took into its buffers can still be refused here: the FreeDOS
// kernel answers the commit on a write-protected floppy with 6, although
// the handle is good (this module holds it open), so that answer is
// reported as 29, the data did not reach the disk.
uint16_t portCloseFile(int& handle) {
    if (!isOpen(handle)) return dosError::invalidHandle;
    uint16_t result = 0;
    if (writtenHandles & bitOf(handle)) {
        Registers r{};
        r.ax = 0x6800;
        r.bx = static_cast<uint16_t>(handle);
        intcall(0x21, r);
        if (r.carry && r.ax != 1) result = r.ax == dosError::invalidHandle ? dosError::writeFault : r.ax;  // 1: a DOS without the commit call
    }
    Registers r{};
    r.ax = 0x3E00;
    r.bx = static_cast<uint16_t>(handle);
    intcall(0x21, r);
    if (r.carry && result == 0) result = r.ax;
    openHandles &= ~bitOf(handle);
    writtenHandles &= ~bitOf(handle);
    handle = closedHandle;
    return result;
}

namespace {
// --- directory search --------------------------------------------------------------

constexpr uint8_t attributeHidden = 0x02;
constexpr uint8_t attributeSystem = 0x04;
constexpr uint8_t attributeVolume = 0x08;
constexpr uint8_t attributeDirectory = 0x10;

// The disk transfer area that find-first fills in: byte 15h is the
// attribute of what was found.
uint8_t findData[43];

// True when find-first, allowed the attributes `allowed`, finds `name`
// and what it found carries none of the attributes `refused`.
bool findEntry(const char* name, uint16_t allowed, uint8_t refused) {
    Registers r{};
    r.ax = 0x1A00;
    r.dx = nearAddress(findData);
    intcall(0x21, r);
    r = Registers{};
    r.ax = 0x4E00;
    r.cx = allowed;
    r.dx = nearAddress(qualifiedName(name));
    intcall(0x21, r);
    if (r.carry) return false;
    return (findData[0x15] & refused) == 0;
}

}  // namespace

// --- environment and existence ----------------------------------------------------------

// The environment block (its segment is at offset 2Ch of the program
// segment prefix) holds "NAME=value" texts, each ended by a 0, and one more
// 0 after the last.
void environmentValue(const char* name, PathText& value) {
    value.length = 0;
    value.text[0] = 0;
    if (name == nullptr || name[0] == 0) return;
    uint16_t segment = farRead16(programSegment(), 0x2C);
    if (segment == 0) return;
    uint16_t offset = 0;
    while (offset < 0x8000 && farRead8(segment, offset) != 0) {
        // Compare this entry's name with the wanted one in upper case.
        uint16_t i = 0;
        while (name[i] != 0 && farRead8(segment, static_cast<uint16_t>(offset + i)) ==
                                   asciiUpper(static_cast<uint8_t>(name[i])))
            ++i;
        if (name[i] == 0 && farRead8(segment, static_cast<uint16_t>(offset + i)) == '=') {
            uint16_t at = static_cast<uint16_t>(offset + i + 1);
            uint16_t n = 0;
            while (n < sizeof value.text - 1) {
                uint8_t c = farRead8(segment, static_cast<uint16_t>(at + n));
                if (c == 0) break;
                value.text[n++] = static_cast<char>(c);
            }
            value.text[n] = 0;
            value.length = n;
            return;
        }
        while (offset < 0x8000 && farRead8(segment, offset) != 0) ++offset;
        ++offset;  // past the entry's 0
    }
}

// The search list: entries such as C:\VESTRIK or A: separated by ';'.
extern const char searchListSeparator = ';';
extern const char directorySeparator = '\\';

// A file counts, hidden and system ones included.
bool portSearchFinds(const char* name) {
    return findEntry(name, attributeHidden | attributeSystem, attributeDirectory | attributeVolume);
}

bool fileExists(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    return findEntry(name, 0,
                     attributeHidden | attributeSystem | attributeVolume | attributeDirectory);
}

bool anyFileExists(const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (fileExists(names[i])) return true;
    return false;
}

// DOS has no symbolic links.
bool anyFileOrLinkExists(const char* const* names, int count) { return anyFileExists(names, count); }

void lookUpEntry(const char* name, EntryInfo& info) {
    info = EntryInfo{EntryKind::none, 0, 0, false};
    if (name == nullptr || name[0] == 0) return;
    if (!findEntry(name, attributeHidden | attributeSystem | attributeDirectory, 0)) return;
    uint8_t attributes = findData[0x15];
    if (attributes & (attributeDirectory | attributeVolume)) {
        info.kind = EntryKind::other;
        return;
    }
    info.kind = EntryKind::file;
    info.attributes = attributes;
    info.size = littleEndian32(findData + 0x1A);
}

// DOS runs one program at a time: no other can change the files meanwhile.
uint16_t lockInstallation(bool) { return 0; }
void unlockInstallation() {}


// --- whole files ---------------------------------------------------------------------

// A call with a name in DS:DX that gives only its success: delete (41h),
// change directory (3Bh), get attributes (4300h) as a test that it exists.
namespace {
uint16_t callWithName(uint16_t function, const char* name) {
    Registers r{};
    r.ax = function;
    r.dx = nearAddress(qualifiedName(name));
    intcall(0x21, r);
    return r.carry ? r.ax : 0;
}
}  // namespace

uint16_t deleteFile(const char* name) { return callWithName(0x4100, name); }

// Set attributes (4301h): CX the new ones.
uint16_t setFileAttributes(const char* name, uint8_t attributes) {
    Registers r{};
    r.ax = 0x4301;
    r.cx = attributes;
    r.dx = nearAddress(qualifiedName(name));
    intcall(0x21, r);
    return r.carry ? r.ax : 0;
}

// DOS renames (56h) only to a name that is free: the old `to` goes first.
// Its attributes are the caller's to give back (a change keeps them in its
// mark, since a cut between the two steps loses the old file).
uint16_t renameFile(const char* from, const char* to) {
    // Only a `from` that exists may cost the old `to` (get attributes,
    // 4300h, finds hidden and system files too).
    uint16_t result = callWithName(0x4300, from);
    if (result != 0) return result;
    result = deleteFile(to);
    if (result != 0 && result != dosError::fileNotFound) return result;
    Registers r{};
    r.ax = 0x5600;
    r.dx = nearAddress(qualifiedName(from));
    r.di = nearAddress(qualifiedName(to, 1));  // ES:DI, ES being our segment
    intcall(0x21, r);
    return r.carry ? r.ax : 0;
}

uint16_t changeDirectory(const char* path) { return callWithName(0x3B00, path); }

// DOS's error number is all it says.
