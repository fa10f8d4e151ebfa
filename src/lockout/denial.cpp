// The end of a run in which the password was not given: the denial message,
// the lockout between two wipes, the restart notice, the audit entry and the
// cold restart.
#include "src/base/version.h"
#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/records/records.h"
#include "src/screen/screen.h"

void DenyAccess() {
    // Blinking white on red, over the prompt screen as it stands.
    setBackground(colour::red);
    setForeground(colour::white + colour::blink);
    moveCursor(30, 18);
    writeLine(TEXT("» ZUGRIFF VERWEIGERT «"));
    moveCursor(2, 1);
    delay(3000);

    WipeScreen();
    RunLockout(restartLine22(), restartLine23());
    WipeScreen();
    ShowRestartNotice();
    WipeScreen();

    LogForcedRestart();
    coldRestart();
}

void ShowRestartNotice() {
    for (int counter = 9; counter >= 0; --counter) {
        delay(1000);
        setForeground(colour::white);  // on the black the wipe left

        moveCursor(1, 13);
        writeRepeated(' ', 20);
        write(TEXT("Die Daten wurden im Logbuch gespeichert."));
        writeRepeated(' ', 7);
        writeLine();

        moveCursor(1, 14);  // the full row; the digit stands in column 39
        writeRepeated(' ', 17);
        write(TEXT("Der Computer wird in "));
        writeChar(static_cast<uint8_t>('0' + counter));
        writeChar(' ');
        write(TEXT("Sekunden neu gestartet."));
        writeRepeated(' ', 17);
        writeLine();

        moveCursor(1, 10);
        writeRepeated(' ', 29);
        write(TEXT(VESTRIK_TITLE));
        writeRepeated(' ', 1);
        writeLine();
    }
}
