// READSCAN.COM, a benchmark helper: the floor of a journal review. It reads
// Vestrik.004 in the current directory from its start in the review's
// blocks (the platform's block of file_port.h: up to 60 KiB above the
// program's segment, read by DOS in one call) up to the block that holds
// the first end-of-text mark 1Ah or the file's end, and makes one REPNE
// SCASB pass over each block for the mark and one over the bytes before
// the mark for the bell 07h (going on after each bell it finds, as a
// review must: every bell rings): every byte of the text looked at once for
// each of the two characters the journal's rules make significant, nothing
// after the mark read. Without memory for a block it does the same in
// pieces of a text file's buffer (TextFile, in the program's own memory),
// what the review reads line by line in. Run between two TICKREP.COM it
// times that floor. Exit status 0, or 1 when a bell was found (so that no
// pass can be left out).
#include "src/platform/file_port.h"
#include "src/platform/system.h"

namespace {
TextFile pieces;
}

extern "C" [[noreturn]] void comMain() {
    uint16_t size = portBlockSize();
    bool inBlock = size != 0;
    if (!inBlock) size = sizeof pieces.buffer;
    int handle;
    mustSucceed(portOpenFile("Vestrik.004", FileAccess::reading, handle));
    bool bell = false;
    for (uint16_t got = size, text = size; got == size && text == size;) {
        if (inBlock) {
            mustSucceed(portReadIntoBlock(handle, 0, size, got));
            text = portFindInBlock(0, got, 26);
            // Every bell is found: the search goes on after each.
            for (uint16_t at = 0; (at += portFindInBlock(at, static_cast<uint16_t>(text - at), 7)) < text; ++at) bell = true;
        } else {
            mustSucceed(portReadBytes(handle, pieces.buffer, size, got));
            const void* mark = __builtin_memchr(pieces.buffer, 26, got);
            text = mark != nullptr ? static_cast<uint16_t>(static_cast<const uint8_t*>(mark) - pieces.buffer) : got;
            for (const uint8_t* at = pieces.buffer; (at = static_cast<const uint8_t*>(__builtin_memchr(at, 7, text - (at - pieces.buffer)))) != nullptr; ++at)
                bell = true;
        }
    }
    mustSucceed(portCloseFile(handle));
    exitProgram(bell ? 1 : 0);
}
