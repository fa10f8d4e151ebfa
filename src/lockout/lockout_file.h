// What the lockout procedures share beyond lockout.h: how a reading of the
// lockout file went, and the values assumed where the file gave none.
#pragma once
#include "src/lockout/lockout.h"

// How ReadLockoutState found the file.
enum class LockoutReading : uint8_t {
    Empty,  // it held no record: nothing was read
    Read,   // at least one pair was read
};

// ReadLockoutState, telling how the reading went. Only what is read
// replaces the values held before. A file that cannot be opened for
// reading (missing from the current directory, a directory of that name)
// ends the run with the error stop, like every other file the lock needs.
LockoutReading readLockoutFile(LockoutState& state);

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
void encodeLockoutRecord(const ShortString<2>& value, uint8_t* record);
