// Files of fixed-size records, text files and the search along a directory
// list, written once over the raw file operations that each platform
// supplies (file_port.h). Every operation returns 0 or the platform's DOS
// error number, 100 for a record cut short by the end of the file and 101
// for a write that did not fit on the disk.
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
constexpr uint8_t endOfFileMark = 26;  // Ctrl-Z
// An end-of-file mark counts only among a file's last 128 bytes.
constexpr uint16_t appendTail = 128;
static_assert(sizeof(TextFile{}.buffer) >= appendTail, "the buffer holds the tail of a file opened for appending");
static_assert(appendTail <= 255, "cutLength holds what a mark cuts off");

uint16_t textLength(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// n mod d, sixteen bits at a time: no 64-bit division, which the 16-bit
// DOS build has no routine for. d must be below 65536.
uint32_t remainder(FileOffset n, uint32_t d) {
    uint32_t r = 0;
    r = ((r << 16) | static_cast<uint32_t>((n >> 48) & 0xFFFF)) % d;
    r = ((r << 16) | static_cast<uint32_t>((n >> 32) & 0xFFFF)) % d;
    r = ((r << 16) | static_cast<uint32_t>((n >> 16) & 0xFFFF)) % d;
    r = ((r << 16) | static_cast<uint32_t>(n & 0xFFFF)) % d;
    return r;
}

// The first `length` characters of result.text are a candidate: it counts
// when the platform's search accepts it.
bool offer(PathText& result, uint16_t length) {
    result.text[length] = 0;
    if (!portSearchFinds(result.text)) return false;
    result.length = length;
    return true;
}

void startText(TextFile& f) {
    f.bufferLength = 0;
    f.bufferPos = 0;
    f.endOfData = false;
}

// A file opened for anything but appending has nothing to take back.
void noAppend(TextFile& f) {
    f.appendName = nullptr;
    f.appendStart = 0;
    f.cutLength = 0;
}

// Makes sure a byte is in the buffer unless the data have ended.
uint16_t fillText(TextFile& f) {
    if (f.bufferPos < f.bufferLength || f.endOfData) return 0;
    f.bufferPos = 0;
    f.bufferLength = 0;
    uint16_t got;
    uint16_t result = portReadBytes(f.handle, f.buffer, sizeof f.buffer, got);
    if (result != 0) return result;
    if (got == 0) f.endOfData = true;
    f.bufferLength = got;
    return 0;
}
}  // namespace

// --- search --------------------------------------------------------------------------

void searchFile(const char* name, const PathText& list, PathText& result) {
    result.length = 0;
    result.text[0] = 0;
    if (name == nullptr || name[0] == 0) return;
    uint16_t nameLength = textLength(name);
    constexpr uint16_t room = sizeof result.text - 1;
    if (nameLength > room) return;
    for (uint16_t i = 0; i <= nameLength; ++i) result.text[i] = name[i];
    if (offer(result, nameLength)) return;
    // The list ends at its length or at a 0, whichever comes first.
    uint16_t listLength = list.length < sizeof list.text ? list.length : sizeof list.text;
    uint16_t start = 0;
    while (start < listLength) {
        uint16_t end = start;
        while (end < listLength && list.text[end] != searchListSeparator && list.text[end] != 0) ++end;
        uint16_t entryLength = static_cast<uint16_t>(end - start);
        if (entryLength > 0) {
            char last = list.text[end - 1];
            bool join = last != directorySeparator && last != ':';
            uint16_t length = static_cast<uint16_t>(entryLength + (join ? 1 : 0) + nameLength);
            if (length <= room) {
                uint16_t n = 0;
                for (uint16_t i = start; i < end; ++i) result.text[n++] = list.text[i];
                if (join) result.text[n++] = directorySeparator;
                for (uint16_t i = 0; i < nameLength; ++i) result.text[n++] = name[i];
                if (offer(result, n)) return;
            }
        }
        if (end < listLength && list.text[end] == 0) break;
        start = static_cast<uint16_t>(end + 1);
    }
    result.length = 0;
    result.text[0] = 0;
}

// --- files of fixed-size records -----------------------------------------------------

uint16_t openRecordFile(RecordFile& f, const char* name, uint16_t recordSize) {
    f.recordSize = recordSize;
    return portOpenFile(name, FileAccess::readingAndWriting, f.handle);
}

uint16_t openRecordFileForReading(RecordFile& f, const char* name, uint16_t recordSize) {
    f.recordSize = recordSize;
    return portOpenFile(name, FileAccess::reading, f.handle);
}

uint16_t createRecordFile(RecordFile& f, const char* name, uint16_t recordSize, NewFileReaders readers) {
    f.recordSize = recordSize;
    return portCreateFile(name, f.handle, readers);
}

uint16_t createNewRecordFile(RecordFile& f, const char* name, uint16_t recordSize, NewFileReaders readers) {
    f.recordSize = recordSize;
    return portCreateNewFile(name, f.handle, readers);
}

uint16_t readRecord(RecordFile& f, uint8_t* record) {
    uint16_t got;
    uint16_t result = portReadBytes(f.handle, record, f.recordSize, got);
    if (result != 0) return result;
    return got == f.recordSize ? 0 : dosError::readPastEnd;
}

uint16_t writeRecord(RecordFile& f, const uint8_t* record) { return portWriteBytes(f.handle, record, f.recordSize); }

uint16_t readBytes(RecordFile& f, uint8_t* data, uint16_t count, uint16_t& got) {
    return portReadBytes(f.handle, data, count, got);
}

uint16_t copyRestOfFile(RecordFile& from, RecordFile& to) {
    uint8_t block[4096];
    for (;;) {
        uint16_t got;
        uint16_t result = portReadBytes(from.handle, block, sizeof block, got);
        if (result != 0) return result;
        if (got == 0) return 0;
        result = portWriteBytes(to.handle, block, got);
        if (result != 0) return result;
    }
}

uint16_t recordAtEnd(RecordFile& f, bool& atEnd) {
    FileOffset position, size;
    uint16_t result = portPositionAndSize(f.handle, position, size);
    if (result != 0) return result;
    atEnd = position >= size;
    return 0;
}

uint16_t seekRecord(RecordFile& f, uint32_t index) {
    return portSeek(f.handle, static_cast<FileOffset>(index) * f.recordSize);
}

uint16_t seekLastGroup(RecordFile& f, uint16_t groupRecords) {
    FileOffset position, size;
    uint16_t result = portPositionAndSize(f.handle, position, size);
    if (result != 0 || size == 0) return result;
    // Groups start at multiples of the group's size; the last one at or
    // before the file's last byte.
    uint32_t groupSize = static_cast<uint32_t>(groupRecords) * f.recordSize;
    if (groupSize == 0 || groupSize > 0xFFFF) return 0;  // read from here, as it is
    FileOffset last = size - 1;
    return portSeek(f.handle, last - remainder(last, groupSize));
}

uint16_t truncateRecordFile(RecordFile& f) { return portTruncate(f.handle); }

uint16_t closeRecordFile(RecordFile& f) { return portCloseFile(f.handle); }

uint16_t closeRecordFileAfter(RecordFile& f, uint16_t error) {
    uint16_t closed = closeRecordFile(f);
    return error != 0 ? error : closed;
}

uint16_t readLastGroupOfFile(const char* name, uint16_t recordSize, uint16_t groupRecords, FileOpening opening,
                             uint8_t* group, bool& read) {
    RecordFile file;
    read = false;
    uint16_t error = opening == FileOpening::reading ? openRecordFileForReading(file, name, recordSize)
                                                     : openRecordFile(file, name, recordSize);
    if (error != 0) return error;
    error = seekLastGroup(file, groupRecords);
    for (bool atEnd = false; error == 0;) {
        if ((error = recordAtEnd(file, atEnd)) != 0 || atEnd) break;
        // A group is read whole; the end is tested only between groups.
        for (uint16_t i = 0; i < groupRecords && error == 0; ++i) error = readRecord(file, group + i * recordSize);
        read = error == 0;
    }
    if (error != 0) read = false;
    return closeRecordFileAfter(file, error);
}

// --- text files ------------------------------------------------------------------------

uint16_t openTextFile(TextFile& f, const char* name) {
    startText(f);
    noAppend(f);
    return portOpenFile(name, FileAccess::reading, f.handle);
}

uint16_t createTextFile(TextFile& f, const char* name) {
    startText(f);
    noAppend(f);
    return portCreateFile(name, f.handle, NewFileReaders::usual);
}

uint16_t openForAppend(TextFile& f, const char* name) {
    startText(f);
    noAppend(f);
    f.appendName = name;
    uint16_t result = portOpenFile(name, FileAccess::readingAndWriting, f.handle);
    if (result != 0) return result;
    // The last 128 bytes, in the buffer meanwhile. The text ends at the
    // first character 26 after the last line end among them, if there is
    // one; what follows that mark is no complete line, and is replaced.
    FileOffset position = 0, size = 0;
    result = portPositionAndSize(f.handle, position, size);
    FileOffset tailStart = size > appendTail ? size - appendTail : 0;
    FileOffset end = size;
    uint16_t got = 0;
    if (result == 0) result = portSeek(f.handle, tailStart);
    if (result == 0) result = portReadBytes(f.handle, f.buffer, static_cast<uint16_t>(size - tailStart), got);
    uint16_t lastLine = got;
    while (lastLine > 0 && f.buffer[lastLine - 1] != '\r' && f.buffer[lastLine - 1] != '\n') --lastLine;
    for (uint16_t i = lastLine; result == 0 && i < got; ++i) {
        if (f.buffer[i] == endOfFileMark) {
            end = tailStart + i;
            // What the cut takes off, kept for cancelAppend.
            f.cutLength = static_cast<uint8_t>(got - i);
            for (uint16_t k = 0; k < f.cutLength; ++k) f.buffer[k] = f.buffer[i + k];
            break;
        }
    }
    // Writing starts at the end of the text; a cut ends the file there.
    if (result == 0) result = portSeek(f.handle, end);
    if (result == 0 && end < size) result = portTruncate(f.handle);
    if (result != 0) portCloseFile(f.handle);
    startText(f);
    f.appendStart = end;
    return result;
}

// Only the open itself tells whether the name is taken: an existence test
// that passes over hidden or system files would have the file created, and
// creating empties a file that exists (or, on DOS, is refused for a hidden
// one).
uint16_t openOrCreateForAppend(TextFile& f, const char* name) {
    uint16_t result = openForAppend(f, name);
    if (result != dosError::fileNotFound) return result;
    result = createTextFile(f, name);
    if (result == 0) f.appendName = name;  // cancelAppend empties it again
    return result;
}

void cancelAppend(TextFile& f) {
    if (f.appendName == nullptr) return;
    // A failed close has already given the handle up.
    if (!portHandleIsOpen(f.handle) &&
        portOpenFile(f.appendName, FileAccess::readingAndWriting, f.handle) != 0)
        return;
    if (portSeek(f.handle, f.appendStart) == 0 && portTruncate(f.handle) == 0 && f.cutLength > 0)
        portWriteBytes(f.handle, f.buffer, f.cutLength);
    f.cutLength = 0;
    portCloseFile(f.handle);
}

// A line ends at CR LF, at a lone LF or at a lone CR; the line end is not
// part of the line. A character 26 ends the data: the line stops before it
// and it is never consumed, so every further line is empty and textAtEnd is
// true. The last line may lack a line end. Reading at the end gives an
// empty line and no error.
uint16_t readLine(TextFile& f, uint8_t* line, uint16_t capacity, uint16_t& length) {
    length = 0;
    if (!portHandleIsOpen(f.handle)) return dosError::invalidHandle;
    for (;;) {
        uint16_t result = fillText(f);
        if (result != 0) return result;
        if (f.bufferPos >= f.bufferLength) return 0;  // end of the data
        // The line's characters in the buffer, up to its end or the mark;
        // counted in locals, since a store through `line` could change any
        // field for all the compiler knows.
        const uint8_t* piece = f.buffer + f.bufferPos;
        const uint16_t available = static_cast<uint16_t>(f.bufferLength - f.bufferPos);
        const uint16_t room = static_cast<uint16_t>(capacity - length);
        uint8_t* out = line + length;
        uint16_t n = 0;
        for (; n < available; ++n) {
            uint8_t c = piece[n];
            if (c == '\r' || c == '\n' || c == endOfFileMark) break;
            if (n < room) out[n] = c;
        }
        length = static_cast<uint16_t>(length + (n < room ? n : room));
        uint16_t end = static_cast<uint16_t>(f.bufferPos + n);
        f.bufferPos = end;
        if (end == f.bufferLength) continue;  // the line goes on in the next piece
        uint8_t c = f.buffer[f.bufferPos];
        if (c == endOfFileMark) return 0;
        ++f.bufferPos;
        if (c == '\r') {
            result = fillText(f);
            if (result != 0) return result;
            if (f.bufferPos < f.bufferLength && f.buffer[f.bufferPos] == '\n') ++f.bufferPos;
        }
        return 0;
    }
}

uint16_t textAtEnd(TextFile& f, bool& atEnd) {
    if (!portHandleIsOpen(f.handle)) return dosError::invalidHandle;
    uint16_t result = fillText(f);
    if (result != 0) return result;
    atEnd = f.bufferPos >= f.bufferLength || f.buffer[f.bufferPos] == endOfFileMark;
    return 0;
}

uint16_t writeText(TextFile& f, TextView text) { return portWriteBytes(f.handle, text.data, text.length); }

uint16_t writeTextLine(TextFile& f, TextView text) {
    uint16_t result = portWriteBytes(f.handle, text.data, text.length);
    if (result != 0) return result;
    static const uint8_t lineEnd[2] = {'\r', '\n'};
    return portWriteBytes(f.handle, lineEnd, 2);
}

uint16_t closeTextFile(TextFile& f) {
    startText(f);
    return portCloseFile(f.handle);
}
