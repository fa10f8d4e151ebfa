// The lockout state file Vestrik.003, the lockout countdown, the lockout
// that resumes at start, and the denial that ends in a cold restart.
#pragma once
#include "src/base/types.h"

struct LockoutState {
    ShortString<2> lockoutDuration;
    ShortString<2> pendingLockout;
};

constexpr uint16_t lockoutRecordSize = 3;

// How ReadLockoutState found the file.
enum class LockoutReading : uint8_t {
    Empty,  // it held no record: nothing was read
    Read,   // a pair was read
};

// Fills the state from the last pair of Vestrik.003; only what is read
// replaces the values held before. A file that cannot be opened for
// reading (missing from the current directory, a directory of that name)
// or whose last pair is cut short ends the run with the error stop, like
// every other file the lock needs.
LockoutReading ReadLockoutState(LockoutState& state);
void WriteLockoutState(const LockoutState& state);

// Marks the lockout, runs the countdown for the value read back with the
// two message lines for rows 22 and 23, clears the mark. Returns with light
// grey on black and the last picture on screen.
void RunLockout(TextView line22, TextView line23);
// The two lines of the lockout before the restart of a refused boot.
TextView restartLine22();
TextView restartLine23();
// The lockout screen with the two message lines for rows 22 and 23, and the
// countdown for `pending`.
void RunCountdown(const ShortString<2>& pending, TextView line22, TextView line23);
// The minutes RunCountdown counts down for a pending value: 0 for "00"
// (nothing is drawn), "  " and the empty text (the screen only), 1 to 99
// for "01" to "99", and the longest lockout, 99, for any other value. Pure;
// the configuration tool reads Vestrik.003 with it too.
uint16_t countdownMinutes(const ShortString<2>& pending);
// At every start: a lockout still marked pending is run again in full.
void ResumeInterruptedLockout();
// "» ZUGRIFF VERWEIGERT «", wipes, lockout, restart notice, restart entry,
// cold restart.
[[noreturn]] void DenyAccess();
void ShowRestartNotice();

void clearLockoutState();
