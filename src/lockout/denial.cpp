// The end of a run in which the password was not given: the denial message,
// the lockout between two wipes, the restart notice, the audit entry and the
// cold restart.
#include "src/base/version.h"
#include "src/lockout/lockout.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/records/records.h"
#include "src/screen/screen.h"

namespace {

void writeSpaces(int count) {
    for (int i = 0; i < count; ++i) writeChar(' ');
}

}  // namespace

void DenyAccess() {
    // Blinking white on red, over the prompt screen as it stands.
    setBackground(4);
    setForeground(15 + 128);
    moveCursor(30, 18);
    writeLine(TEXT("» ZUGRIFF VERWEIGERT «"));
    moveCursor(2, 1);
    delay(3000);

    WipeScreen();
    RunLockout();
    WipeScreen();
    ShowRestartNotice();
    WipeScreen();

    LogForcedRestart();
    coldRestart();
}

void ShowRestartNotice() {
    for (int counter = 9; counter >= 0; --counter) {
        delay(1000);
        setForeground(15);  // on the black the wipe left

        moveCursor(1, 13);
        writeSpaces(20);
        write(TEXT("Die Daten wurden im Logbuch gespeichert."));
        writeSpaces(7);
        writeLine();

        moveCursor(1, 14);  // the full row; the digit stands in column 39
        writeSpaces(17);
        write(TEXT("Der Computer wird in "));
        writeChar(static_cast<uint8_t>('0' + counter));
        writeChar(' ');
        write(TEXT("Sekunden neu gestartet."));
        writeSpaces(17);
        writeLine();

        moveCursor(1, 10);
        writeSpaces(29);
        write(TEXT(VESTRIK_TITLE));
        writeSpaces(1);
        writeLine();
    }
}
