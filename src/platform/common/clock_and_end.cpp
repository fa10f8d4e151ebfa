// Clock, delay and the ways a run ends, written once over the platform's
// small functions (system_port.h). The screen is made visible here, before
// every clock reading, every wait and the end, so that no platform has to
// remember it.
#include "src/base/decimal.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/platform/system_port.h"

namespace {

bool sameDay(const TimeStamp& a, const TimeStamp& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// A clock that shows another day at every reading is broken; its last
// reading is taken as it stands.
constexpr int dateReadings = 3;

}  // namespace

// The one list of the meanings of the DOS error numbers the files give, one
// for each number of error_numbers.h (the manual pages list them all).
TextView fileErrorMeaning(uint16_t error) {
    switch (error) {
    case dosError::fileNotFound: return TEXT("Datei nicht gefunden");
    case dosError::pathNotFound: return TEXT("Pfad nicht gefunden");
    case dosError::tooManyOpenFiles: return TEXT("Zu viele offene Dateien");
    case dosError::accessDenied: return TEXT("Zugriff verweigert");
    case dosError::invalidHandle: return TEXT("Ungültige Dateikennung");
    case dosError::writeProtected: return TEXT("Datenträger schreibgeschützt");
    case dosError::writeFault: return TEXT("Schreibfehler");
    case dosError::readFault: return TEXT("Lesefehler");
    case dosError::failedOnCriticalError: return TEXT("Laufwerksfehler");
    case dosError::readPastEnd: return TEXT("Lesefehler: Dateiende überschritten");
    case dosError::diskFull: return TEXT("Schreibfehler: Datenträger voll");
    default: return TextView{nullptr, 0};
    }
}

// --- clock and delay ----------------------------------------------------------------

void readDate(TimeStamp& t) {
    presentScreen();
    portReadDate(t);
}

void readTime(TimeStamp& t) {
    presentScreen();
    portReadTime(t);
}

void readDateAndTime(TimeStamp& t) {
    // Date, then time, then the date once more: when the day changed
    // between the first two readings, the time belongs to the new day and
    // the date to the old one, so both are read again.
    for (int reading = 1;; ++reading) {
        readDate(t);
        readTime(t);
        TimeStamp after;
        readDate(after);
        if (sameDay(t, after) || reading == dateReadings) return;
    }
}

void delay(uint16_t ms) {
    presentScreen();
    if (ms == 0) return;
    portDelay(ms);
}

void waitForSecondChange(uint16_t second) {
    presentScreen();
    for (;;) {
        TimeStamp now;
        portReadTime(now);
        if (now.second != second) return;
        portAwaitClockChange(now);
    }
}

// --- the end of a run ---------------------------------------------------------------

void exitProgram(uint8_t code) {
    presentScreen();
    portExitProgram(code, RunEnd::stopped, TextView{nullptr, 0});
}

void exitAfterGrant() {
    presentScreen();
    portExitProgram(0, RunEnd::granted, TextView{nullptr, 0});
}

void coldRestart() {
    presentScreen();
    portColdRestart();
}

void runtimeError(uint16_t code) {
    ShortString<80> report;
    report.clear();
    report.append(TEXT("Laufzeitfehler "));
    uint8_t digits[10];
    report.append(TextView{digits, decimalDigits(code, digits)});
    report.append(TEXT(": "));
    TextView meaning = fileErrorMeaning(code);
    report.append(meaning.length != 0 ? meaning : TEXT("Fehler bei einer Dateioperation"));
    report.append(TEXT("."));

    // One line of its own at the cursor, in light grey on black whatever the
    // colours of the moment: after a wipe they are black on black, and a
    // report nobody can read would leave a failed run looking like a quiet
    // one.
    setForeground(colour::lightGrey);
    setBackground(colour::black);
    if (cursorColumn() != 1) writeLine();
    write(report.view());
    writeLine();
    presentScreen();
    portExitProgram(static_cast<uint8_t>(code > 255 ? 255 : code), RunEnd::runtimeError, report.view());
}
