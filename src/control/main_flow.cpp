// The start-up sequence. Each step is one call; the run ends either with
// access granted (exit code 0) or with the denial and a cold restart.
#include "src/control/main_flow.h"

#include "src/config/config.h"
#include "src/control/configuration_change.h"
#include "src/control/installation.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/records/records.h"
#include "src/screen/screen.h"

void clearProgramState() {
    clearInstallationState();
    clearConfigState();
    clearEntryState();
    clearRecordsState();
    clearLockoutState();
    resetRandom();
}

void vestrikMain() {
    consoleStart(stopForWantOfKeys);  // text mode, the screen and colour as found
    clearProgramState();
    disableBreakKey();       // Ctrl-C and Ctrl-Break are ordinary keys from now on
    FinishInterruptedChange();  // a change of the files cut off: all new or all old again
    checkInstallation();     // ends here when a data file is missing
    LogProgramStart();
    setForeground(colour::lightGrey);        // light grey on black, cleared
    setBackground(colour::black);
    clearScreen();
    ResumeInterruptedLockout();  // a lockout cut short runs again in full
    readPasswordFile();
    readSettingsFile();
    decodeSettings();
    DrawBanner();
    DrawTitleLine();
    if (runAttempts()) GrantAccess();  // logs, reviews the journal, exit code 0
    DenyAccess();                      // lockout, restart notice, cold restart
}
