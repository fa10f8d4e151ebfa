// The files and arguments the installer's ports share (port_files.h).
#include "tools/install/port_files.h"

#include "src/platform/system.h"
#include "tools/install/install_port.h"
#include "tools/setup/setup_port.h"

// A file longer than `room` is no error: the result is 0 with the first `room` bytes in the buffer
// and `whole` false, so callers must check both.
uint16_t readWholeFile(const char* native, uint8_t* buffer, uint16_t room, uint16_t& length, bool& whole) {
    length = 0;
    whole = false;
    RecordFile f;
    uint16_t error = openRecordFileForReading(f, native, 1);
    if (error != 0) return error;
    uint16_t got = 0;
    while (error == 0 && length < room) {
        error = readBytes(f, buffer + length, static_cast<uint16_t>(room - length), got);
        // At the end of the file neither `error` nor `length` changes, so without this break the
        // loop would never end.
        if (got == 0) break;
        length = static_cast<uint16_t>(length + got);
    }
    // A full buffer alone doesn't show that the file ended; one more byte is tried. With room 100,
    // a file of 100 bytes yields none and is whole, one of 101 yields a byte and is not.
    uint8_t more;
    if (error == 0) error = readBytes(f, &more, 1, got);
    whole = error == 0 && got == 0;
    return closeRecordFileAfter(f, error);
}

uint16_t writeWholeFile(const char* native, TextView bytes) {
    RecordFile f;
    // An empty text takes record size 1 and writes no record.
    uint16_t error = createRecordFile(f, native, bytes.length == 0 ? 1 : bytes.length);
    if (error != 0) return error;
    if (bytes.length > 0) error = writeRecord(f, bytes.data);
    return closeRecordFileAfter(f, error);
}

uint16_t copyWholeFile(const char* from, const char* to, uint8_t* block, uint16_t room) {
    RecordFile in, out;
    uint16_t error = openRecordFileForReading(in, from, 1);
    if (error != 0) return error;
    error = createRecordFile(out, to, 1);
    if (error != 0) return closeRecordFileAfter(in, error);
    // `got` starts at 1 only to enter the loop; a read of 0 bytes ends it.
    for (uint16_t got = 1; error == 0 && got > 0;) {
        error = readBytes(in, block, room, got);
        // Each piece written as one record of its length.
        out.recordSize = got;
        if (error == 0 && got > 0) error = writeRecord(out, block);
    }
    // Both files are closed even after a failure, and the earliest error is the one returned.
    uint16_t closedIn = closeRecordFile(in);
    uint16_t closedOut = closeRecordFile(out);
    if (error == 0) error = closedIn;
    if (error == 0) error = closedOut;
    return error;
}

int installerArgumentCount() { return setupArgumentCount(); }

bool installerArgument(int index, char* text, uint16_t room, uint16_t& length) {
    PathText whole;
    length = 0;
    text[0] = 0;
    // The NUL needs room too: room 80 takes at most 79 characters. A refused argument leaves
    // `text` empty.
    if (!setupArgument(index, whole) || whole.length >= room) return false;
    for (uint16_t i = 0; i <= whole.length; ++i) text[i] = whole.text[i];
    length = whole.length;
    return true;
}
