// The audit log Logbuch.log, the attempt journal Vestrik.004 and what
// happens after a correct password.
#pragma once

// The audit log entries. Each opens, writes and closes the log itself; a
// failed file operation ends the run with the error. A lock of the running
// PC (VLOCK) opens its block with LogSessionLocked instead of the program
// start and closes it with LogAccessGranted.
void LogProgramStart();
void LogSessionLocked();
void LogFailedAttempt();
void LogAccessGranted();
void LogForcedRestart();

// One journal line for a failed attempt, with the clock's date and time.
void AppendJournalEntry();

// Logs the login, reviews the journal as journalReview says, clears the
// screen and ends the program with exit code 0.
[[noreturn]] void GrantAccess();

void clearRecordsState();
