// What the lockout procedures and the configuration tool share beyond
// lockout.h: the one reader and the codec of the lockout file, and the
// values assumed where the file gave none.
#pragma once
#include "src/lockout/lockout.h"

// The last pair of records of Vestrik.003 as the file holds them.
struct LockoutRecords {
    bool read;                               // the file held a pair (false: it is empty)
    uint8_t bytes[2 * lockoutRecordSize];    // the pair, when read
};

// The one reader of Vestrik.003, for every program: opens it for reading
// and reads its last pair. 0 or the error of the first open, read or close
// that failed (2 a missing file, 100 a pair cut short); `read` is then false.
uint16_t readLockoutRecords(LockoutRecords& records);

// The lockout time assumed where the file gives none: the longest one the
// file can hold, so that a damaged or unreadable file never shortens a
// lockout the owner configured.
TextView assumedLockoutDuration();

// A lockout procedure's state before its first reading: the assumed time
// both as the lockout time and as pending.
void assumeLockoutState(LockoutState& state);

// Forgets the lockout-time record kept from the last reading.
void forgetLockoutRecords();

// The value that says that nothing is pending.
TextView noLockoutPending();

// The one codec of a Vestrik.003 record, used by the lock and by the
// configuration tool. A length byte above 2 gives no two-character text; it
// is read as "??", which names no minute count and so gives the longest
// lockout. The writer puts zeros in the bytes past the length.
void decodeLockoutRecord(const uint8_t* record, ShortString<2>& value);
// A pair read by readLockoutRecords into the lockout time and the pending
// value.
inline void decodeLockoutPair(const LockoutRecords& records, LockoutState& values) {
    decodeLockoutRecord(records.bytes, values.lockoutDuration);
    decodeLockoutRecord(records.bytes + lockoutRecordSize, values.pendingLockout);
}
void encodeLockoutRecord(const ShortString<2>& value, uint8_t* record);
