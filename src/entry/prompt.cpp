// The password prompt: one row per attempt inside the banner's frame.
#include "src/entry/entry.h"

#include "src/platform/console.h"
#include "src/records/records.h"

// Turns keystrokes into a digit text and tests it against the stored password, at most three
// times. Each enterPassword call starts enteredPassword and keyCount afresh and leaves the
// finished entry there for runAttempts to check.
PasswordCode enteredPassword;
uint16_t keyCount;
uint8_t lastKey;

void clearEntryState() {
    enteredPassword.clear();
    keyCount = 0;
    lastKey = 0;
}

namespace {
constexpr int labelColumn = 26;
constexpr int fieldColumn = 34;
constexpr uint16_t fieldWidth = 20;
constexpr uint16_t keysPerEntry = 21;

constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEndOfEntry = 31;

void echo(uint8_t key) {
    // Any mode other than "1" or "2" shows nothing.
    if (sameText(settings.echoMode.view(), TEXT("1"))) writeChar('*');
    else if (sameText(settings.echoMode.view(), TEXT("2"))) writeChar(key);
}
}  // namespace

void enterPassword(int row) {
    for (;;) {
        // The prompt, drawn anew after a Backspace.
        moveCursor(fieldColumn, row);
        writeRepeated(' ', fieldWidth);
        keyCount = 0;
        enteredPassword.clear();
        setForeground(settings.promptColor);
        setBackground(colour::black);
        moveCursor(labelColumn, row);
        write(TEXT("Paßwort:"));
        moveCursor(fieldColumn, row);

        for (;;) {
            lastKey = readKey();
            // Backspace discards the whole entry: codes have 3 or 4 digits, so the text alone does
            // not show where the last one began.
            if (lastKey == keyBackspace) break;
            if (lastKey == keyEnter || lastKey == keyEndOfEntry) return;
            echo(lastKey);
            appendKeyCode(enteredPassword, lastKey);
            // The 21st key ends the entry without Enter; keys are counted, not digits.
            if (++keyCount == keysPerEntry) return;
        }
    }
}

bool runAttempts() {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        enterPassword(11 + attempt);
        if (passwordAccepted(enteredPassword, storedPassword)) return true;
        AppendJournalEntry();
        LogFailedAttempt();
        // Tested after a failure, so a limit of 0 or 1 still gives one attempt; above 3, the loop
        // bound decides.
        if (attempt >= settings.attemptLimit) return false;
    }
    return false;
}
