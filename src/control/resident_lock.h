// The lock of the running PC (VLOCK.COM): the boot lock's prompt, attempts,
// lockout and logs at a moment its platform chose, for a PC that stays on.
// Nothing in it restarts the machine: after a lockout's countdown the prompt
// comes back, and only the right password ends the lock.
#pragma once

// The first of the installation's three files (Vestrik.001 to .003) that is
// not there, hidden ones counted; nullptr when all are.
const char* missingInstallationFile();

// A new lock begins: no failed attempt counted, the lock not yet logged.
void beginResidentLock();

// Locks until the right password is given, then returns. Each run reads the
// password and the settings anew (a change made meanwhile counts), logs the
// lock once, takes the attempts the settings allow (each failure journalled
// and logged) and after the last one runs the lockout (marked in
// Vestrik.003 before its countdown) and asks again.
//
// A failed file operation ends a run through the run-time error stop; the
// platform then calls residentLock again, which goes on where the lock
// stood: the failed attempts counted so far still count, a lock already
// logged is not logged again, and once the right password was given the
// next call returns at once (the unlock is then not in the log).
void residentLock();
