// The lock of the running PC, one call a step, as the boot lock's run
// (main_flow.cpp) from the password files to the right password.
#include "src/control/resident_lock.h"

#include "src/config/config.h"
#include "src/config/file_names.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/records/records.h"
#include "src/screen/screen.h"

namespace {
// What outlasts a run cut off by a run-time error (residentLock).
uint8_t failedAttempts;
bool lockLogged;
bool passwordGiven;
bool running;  // a run began and has not returned: a call now follows its error stop

// The attempts left of the settings' number, on the rows of the boot's
// prompt (12, 13, 14); true at the right password. Each failure counts
// before it is journalled and logged, so that a log the disk refuses never
// gives another attempt.
bool takeAttempts() {
    while (failedAttempts < settings.attemptLimit) {
        enterPassword(12 + failedAttempts);
        if (passwordAccepted(enteredPassword, storedPassword)) return true;
        ++failedAttempts;
        AppendJournalEntry();
        LogFailedAttempt();
    }
    return false;
}
}  // namespace

const char* missingInstallationFile() {
    for (const char* name : installedFileNames) {
        EntryInfo info;
        lookUpEntry(name, info);
        if (info.kind != EntryKind::file) return name;
    }
    return nullptr;
}

void beginResidentLock() {
    failedAttempts = 0;
    lockLogged = false;
    passwordGiven = false;
    running = false;
}

void residentLock() {
    if (passwordGiven) return;  // only the unlock's entry failed
    consoleStart(stopForWantOfKeys);  // the lock's text screen as it stands
    if (running) {
        // The error stop's report stays until the owner has read it.
        writeLine(TEXT("Weiter mit der Eingabetaste."));
        waitForEnter();
    }
    running = true;
    clearEntryState();
    if (!lockLogged) {
        LogSessionLocked();
        lockLogged = true;
    }
    for (;;) {
        setForeground(colour::lightGrey);  // light grey on black, cleared
        setBackground(colour::black);
        clearScreen();
        readPasswordFile();  // anew at every round: a change made meanwhile counts
        readSettingsFile();
        decodeSettings();
        DrawBanner();
        DrawTitleLine();
        if (takeAttempts()) break;
        // The attempts ran out: the lockout as at boot, then the prompt again.
        RunLockout(TEXT("       Nach Ablauf der Zeit erscheint die Paßwortabfrage wieder."),
                   TEXT("       Eine erneute Paßworteingabe ist erst nach Ablauf der Zeit möglich."));
        failedAttempts = 0;
    }
    passwordGiven = true;
    LogAccessGranted();
    running = false;
}
