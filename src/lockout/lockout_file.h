// What the lockout procedures share beyond lockout.h: how a reading of the
// lockout file went, and the values assumed where the file gave none.
#pragma once
#include "src/lockout/lockout.h"

// How ReadLockoutState found the file.
enum class LockoutReading : uint8_t {
    Unopened,  // the file could not be opened for reading: nothing was read
    Empty,     // opened, but it held no record: nothing was read
    Read,      // at least one pair was read
};

// ReadLockoutState, telling how the reading went. Only what is read
// replaces the values held before.
LockoutReading readLockoutFile(LockoutState& state);

// The lockout time assumed where the file gives none: the longest one the
// file can hold, so that a damaged or unreadable file never shortens a
// lockout the owner configured.
TextView assumedLockoutDuration();

// A lockout procedure's state before its first reading: the assumed time
// both as the lockout time and as pending. A file that cannot be read thus
// counts as a lockout under way.
void assumeLockoutState(LockoutState& state);

// The value that says that nothing is pending.
TextView noLockoutPending();
