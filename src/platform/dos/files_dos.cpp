// Files, environment and file search through DOS (INT 21h). Every file
// operation returns 0 or the DOS error number (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle), 100 for
// a record or read cut short by the end of the file and 101 for a write that
// did not fit on the disk.
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
constexpr uint16_t invalidHandle = 6;
constexpr uint16_t readPastEnd = 100;
constexpr uint16_t diskFull = 101;
constexpr uint8_t endOfFileMark = 26;  // Ctrl-Z
constexpr int closedHandle = -1;

// The handles this module opened, and those written since (their data are
// committed to the disk before the close). A handle that is not in the set
// (never opened, already closed, a zeroed record whose handle would be
// standard input) is refused with 6.
uint32_t openHandles;
uint32_t writtenHandles;

uint32_t bitOf(int handle) { return 1u << handle; }
bool isOpen(int handle) { return handle >= 0 && handle < 32 && (openHandles & bitOf(handle)) != 0; }

uint16_t nearAddress(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

uint16_t dosOpen(const char* name, uint8_t access, int& handle) {
    handle = closedHandle;
    Registers r{};
    r.ax = static_cast<uint16_t>(0x3D00 | access);
    r.dx = nearAddress(name);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    if (r.ax >= 32) {  // more handles than this module keeps track of
        Registers c{};
        c.ax = 0x3E00;
        c.bx = r.ax;
        intcall(0x21, c);
        return 4;
    }
    handle = r.ax;
    openHandles |= bitOf(handle);
    writtenHandles &= ~bitOf(handle);
    return 0;
}

uint16_t dosCreate(const char* name, int& handle) {
    handle = closedHandle;
    Registers r{};
    r.ax = 0x3C00;
    r.cx = 0;  // a plain file
    r.dx = nearAddress(name);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    if (r.ax >= 32) {
        Registers c{};
        c.ax = 0x3E00;
        c.bx = r.ax;
        intcall(0x21, c);
        return 4;
    }
    handle = r.ax;
    openHandles |= bitOf(handle);
    writtenHandles |= bitOf(handle);
    return 0;
}

uint16_t dosRead(int handle, void* data, uint16_t count, uint16_t& got) {
    got = 0;
    if (!isOpen(handle)) return invalidHandle;
    Registers r{};
    r.ax = 0x3F00;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = count;
    r.dx = nearAddress(data);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    got = r.ax;
    return 0;
}

// Writes count bytes (count 0 writes nothing: for DOS a write of 0 bytes
// would cut the file at the position).
uint16_t dosWrite(int handle, const void* data, uint16_t count) {
    if (!isOpen(handle)) return invalidHandle;
    if (count == 0) return 0;
    Registers r{};
    r.ax = 0x4000;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = count;
    r.dx = nearAddress(data);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    writtenHandles |= bitOf(handle);
    return r.ax == count ? 0 : diskFull;
}

// Cuts the file at the current position.
uint16_t dosTruncate(int handle) {
    if (!isOpen(handle)) return invalidHandle;
    Registers r{};
    r.ax = 0x4000;
    r.bx = static_cast<uint16_t>(handle);
    r.cx = 0;
    r.dx = 0;
    intcall(0x21, r);
    if (r.carry) return r.ax;
    writtenHandles |= bitOf(handle);
    return 0;
}

// Moves the position (method 0 from the start, 1 from here, 2 from the
// end) and gives the new one.
uint16_t dosSeek(int handle, uint8_t method, uint32_t offset, uint32_t& position) {
    if (!isOpen(handle)) return invalidHandle;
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

uint16_t positionAndSize(int handle, uint32_t& position, uint32_t& size) {
    uint16_t result = dosSeek(handle, 1, 0, position);
    if (result == 0) result = dosSeek(handle, 2, 0, size);
    uint32_t back;
    if (result == 0) result = dosSeek(handle, 0, position, back);
    return result;
}

// Commits a written file to the disk, then closes it.
uint16_t dosClose(int& handle) {
    if (!isOpen(handle)) return invalidHandle;
    uint16_t result = 0;
    if (writtenHandles & bitOf(handle)) {
        Registers r{};
        r.ax = 0x6800;
        r.bx = static_cast<uint16_t>(handle);
        intcall(0x21, r);
        if (r.carry && r.ax != 1) result = r.ax;  // 1: a DOS without the commit call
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
    r.dx = nearAddress(name);
    intcall(0x21, r);
    if (r.carry) return false;
    return (findData[0x15] & refused) == 0;
}

uint16_t textLength(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

uint8_t upperCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// --- text files ------------------------------------------------------------------------

void startText(TextFile& f) {
    f.bufferLength = 0;
    f.bufferPos = 0;
    f.endOfData = false;
}

// Makes sure a byte is in the buffer unless the data have ended.
uint16_t fillText(TextFile& f) {
    if (f.bufferPos < f.bufferLength || f.endOfData) return 0;
    f.bufferPos = 0;
    f.bufferLength = 0;
    uint16_t got;
    uint16_t result = dosRead(f.handle, f.buffer, sizeof f.buffer, got);
    if (result != 0) return result;
    if (got == 0) f.endOfData = true;
    f.bufferLength = got;
    return 0;
}
}  // namespace

// --- environment and search ----------------------------------------------------------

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
                                   upperCase(static_cast<uint8_t>(name[i])))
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

void searchFile(const char* name, const PathText& list, PathText& result) {
    result.length = 0;
    result.text[0] = 0;
    if (name == nullptr || name[0] == 0) return;
    uint16_t nameLength = textLength(name);
    constexpr uint16_t room = sizeof result.text - 1;
    // A candidate counts when it is a file, hidden and system ones included.
    auto found = [&](uint16_t length) {
        result.text[length] = 0;
        if (!findEntry(result.text, attributeHidden | attributeSystem, attributeDirectory | attributeVolume))
            return false;
        result.length = length;
        return true;
    };
    if (nameLength > room) return;
    for (uint16_t i = 0; i <= nameLength; ++i) result.text[i] = name[i];
    if (found(nameLength)) return;
    uint16_t listLength = list.length < sizeof list.text ? list.length : sizeof list.text;
    uint16_t start = 0;
    while (start < listLength) {
        uint16_t end = start;
        while (end < listLength && list.text[end] != ';' && list.text[end] != 0) ++end;
        uint16_t entryLength = static_cast<uint16_t>(end - start);
        if (entryLength > 0) {
            char last = list.text[end - 1];
            bool separator = last != '\\' && last != ':';
            uint16_t length = static_cast<uint16_t>(entryLength + (separator ? 1 : 0) + nameLength);
            if (length <= room) {
                uint16_t n = 0;
                for (uint16_t i = start; i < end; ++i) result.text[n++] = list.text[i];
                if (separator) result.text[n++] = '\\';
                for (uint16_t i = 0; i < nameLength; ++i) result.text[n++] = name[i];
                if (found(n)) return;
            }
        }
        if (end < listLength && list.text[end] == 0) break;
        start = static_cast<uint16_t>(end + 1);
    }
    result.length = 0;
    result.text[0] = 0;
}

bool fileExists(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    return findEntry(name, 0,
                     attributeHidden | attributeSystem | attributeVolume | attributeDirectory);
}

// --- files of fixed-size records -------------------------------------------------------

uint16_t openRecordFile(RecordFile& f, const char* name, uint16_t recordSize) {
    f.recordSize = recordSize;
    return dosOpen(name, 2, f.handle);
}

uint16_t openRecordFileForReading(RecordFile& f, const char* name, uint16_t recordSize) {
    f.recordSize = recordSize;
    return dosOpen(name, 0, f.handle);
}

uint16_t createRecordFile(RecordFile& f, const char* name, uint16_t recordSize) {
    f.recordSize = recordSize;
    return dosCreate(name, f.handle);
}

uint16_t readRecord(RecordFile& f, uint8_t* record) {
    uint16_t got;
    uint16_t result = dosRead(f.handle, record, f.recordSize, got);
    if (result != 0) return result;
    return got == f.recordSize ? 0 : readPastEnd;
}

uint16_t writeRecord(RecordFile& f, const uint8_t* record) { return dosWrite(f.handle, record, f.recordSize); }

uint16_t recordAtEnd(RecordFile& f, bool& atEnd) {
    uint32_t position, size;
    uint16_t result = positionAndSize(f.handle, position, size);
    if (result != 0) return result;
    atEnd = position >= size;
    return 0;
}

uint16_t seekRecord(RecordFile& f, uint32_t index) {
    uint32_t position;
    return dosSeek(f.handle, 0, index * f.recordSize, position);
}

uint16_t truncateRecordFile(RecordFile& f) { return dosTruncate(f.handle); }

uint16_t closeRecordFile(RecordFile& f) { return dosClose(f.handle); }

// --- text files ----------------------------------------------------------------------------

uint16_t openTextFile(TextFile& f, const char* name) {
    startText(f);
    return dosOpen(name, 0, f.handle);
}

uint16_t createTextFile(TextFile& f, const char* name) {
    startText(f);
    return dosCreate(name, f.handle);
}

uint16_t openForAppend(TextFile& f, const char* name) {
    startText(f);
    uint16_t result = dosOpen(name, 2, f.handle);
    if (result != 0) return result;
    // The text ends at the first character 26 of the last 128 bytes, if
    // there is one; what follows it is cut off.
    uint32_t size, at;
    result = dosSeek(f.handle, 2, 0, size);
    uint32_t tailStart = size > sizeof f.buffer ? size - sizeof f.buffer : 0;
    if (result == 0) result = dosSeek(f.handle, 0, tailStart, at);
    uint16_t got = 0;
    if (result == 0) result = dosRead(f.handle, f.buffer, static_cast<uint16_t>(size - tailStart), got);
    if (result == 0) {
        for (uint16_t i = 0; i < got; ++i) {
            if (f.buffer[i] == endOfFileMark) {
                result = dosSeek(f.handle, 0, tailStart + i, at);
                if (result == 0) result = dosTruncate(f.handle);
                break;
            }
        }
    }
    if (result == 0) result = dosSeek(f.handle, 2, 0, at);
    if (result != 0) dosClose(f.handle);
    startText(f);
    return result;
}

// A line ends at CR LF, at a lone LF or at a lone CR; the line end is not
// part of the line. A character 26 ends the data: the line stops before it
// and it is never consumed, so every further line is empty and textAtEnd is
// true. The last line may lack a line end. Reading at the end gives an
// empty line and no error.
uint16_t readLine(TextFile& f, uint8_t* line, uint16_t capacity, uint16_t& length) {
    length = 0;
    if (!isOpen(f.handle)) return invalidHandle;
    for (;;) {
        uint16_t result = fillText(f);
        if (result != 0) return result;
        if (f.bufferPos >= f.bufferLength) return 0;
        uint8_t c = f.buffer[f.bufferPos];
        if (c == endOfFileMark) return 0;
        ++f.bufferPos;
        if (c == '\n') return 0;
        if (c == '\r') {
            result = fillText(f);
            if (result != 0) return result;
            if (f.bufferPos < f.bufferLength && f.buffer[f.bufferPos] == '\n') ++f.bufferPos;
            return 0;
        }
        if (length < capacity) line[length++] = c;
    }
}

uint16_t textAtEnd(TextFile& f, bool& atEnd) {
    if (!isOpen(f.handle)) return invalidHandle;
    uint16_t result = fillText(f);
    if (result != 0) return result;
    atEnd = f.bufferPos >= f.bufferLength || f.buffer[f.bufferPos] == endOfFileMark;
    return 0;
}

uint16_t writeText(TextFile& f, TextView text) { return dosWrite(f.handle, text.data, text.length); }

uint16_t writeTextLine(TextFile& f, TextView text) {
    uint16_t result = dosWrite(f.handle, text.data, text.length);
    if (result != 0) return result;
    static const uint8_t lineEnd[2] = {'\r', '\n'};
    return dosWrite(f.handle, lineEnd, 2);
}

uint16_t closeTextFile(TextFile& f) {
    startText(f);
    return dosClose(f.handle);
}
