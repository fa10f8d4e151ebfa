// Reading the seal and checking a lock against it.
#include "src/control/lock_seal.h"

#include "src/crypto/crc32.h"
#include "src/platform/system.h"

namespace {

bool markAt(const uint8_t* image, uint32_t at) {
    for (uint16_t i = 0; i < sizeof lockSealMark; ++i)
        if (image[at + i] != lockSealMark[i]) return false;
    return true;
}

}  // namespace

bool findLockSeal(const uint8_t* image, uint32_t size, LockSeal& seal) {
    if (size < lockSealBytes) return false;
    uint32_t found = 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i + sizeof lockSealMark <= size; ++i) {
        if (!markAt(image, i)) continue;
        ++found;
        at = i;
    }
    if (found != 1 || at + lockSealBytes > size) return false;
    seal.length = littleEndian32(image + at + 8);
    seal.crc = littleEndian32(image + at + 12);
    return seal.length != unsealedLength;
}

uint16_t readLockSealOfFile(const char* name, uint8_t* buffer, uint16_t room, LockSeal& seal, bool& sealed) {
    sealed = false;
    RecordFile file;
    uint16_t error = openRecordFileForReading(file, name, 1);
    if (error != 0) return error;
    // Each piece begins with the last bytes of the one before, one fewer
    // than a mark: a mark across two pieces is seen, and none twice.
    constexpr uint16_t kept = sizeof lockSealMark - 1;
    uint32_t found = 0;
    uint32_t at = 0;     // where the last mark found begins in the file
    uint32_t start = 0;  // where the buffer begins in the file
    uint16_t filled = 0;
    for (uint16_t got = 1; error == 0 && got > 0;) {
        error = readBytes(file, buffer + filled, static_cast<uint16_t>(room - filled), got);
        filled = static_cast<uint16_t>(filled + got);
        for (uint16_t i = 0; i + sizeof lockSealMark <= filled; ++i) {
            if (!markAt(buffer, i)) continue;
            ++found;
            at = start + i;
        }
        if (filled > kept) {
            uint16_t drop = static_cast<uint16_t>(filled - kept);
            for (uint16_t i = 0; i < kept; ++i) buffer[i] = buffer[drop + i];
            start += drop;
            filled = kept;
        }
    }
    // The record behind the one mark: read again at its place.
    uint8_t record[lockSealBytes];
    uint16_t got = 0;
    if (error == 0 && found == 1) error = seekRecord(file, at);
    if (error == 0 && found == 1) error = readBytes(file, record, lockSealBytes, got);
    error = closeRecordFileAfter(file, error);
    if (error == 0 && found == 1 && got == lockSealBytes) sealed = findLockSeal(record, lockSealBytes, seal);
    return error;
}

void lockCheckBegin(LockChecking& c) {
    c.length = 0;
    c.running = crc32Begin;
}

void lockCheckAdd(LockChecking& c, const uint8_t* data, uint32_t length) {
    c.length += length;
    c.running = crc32Add(c.running, data, length);
}

LockCheck lockCheckJudge(const LockChecking& c, const LockSeal& seal) {
    if (c.length != seal.length) return LockCheck::wrongLength;
    return crc32End(c.running) == seal.crc ? LockCheck::whole : LockCheck::wrongSum;
}

uint16_t checkLockFile(const char* name, const LockSeal& seal, uint8_t* buffer, uint16_t room, LockCheck& result) {
    RecordFile file;
    uint16_t error = openRecordFileForReading(file, name, 1);
    if (error != 0) return error;
    LockChecking checking;
    lockCheckBegin(checking);
    for (uint16_t got = room; error == 0 && got == room;) {
        error = readBytes(file, buffer, room, got);
        if (error == 0) lockCheckAdd(checking, buffer, got);
        // No lock is longer than its seal says: a file that is reads no further.
        if (checking.length > seal.length) break;
    }
    error = closeRecordFileAfter(file, error);
    if (error == 0) result = lockCheckJudge(checking, seal);
    return error;
}
