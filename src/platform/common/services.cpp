// The system services that are the same on every platform: the random
// generator, the run-time error stop and the weekday names.
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace {
// A 32-bit linear congruential generator (Numerical Recipes constants); the
// high bits are used since the low bits of an LCG repeat quickly.
constexpr uint32_t seed = 0x2A5F1C37u;
uint32_t randomState = seed;
}  // namespace

void resetRandom() { randomState = seed; }

uint16_t randomBelow(uint16_t n) {
    randomState = randomState * 1664525u + 1013904223u;
    if (n == 0) return 0;
    return static_cast<uint16_t>((randomState >> 16) % n);
}

TextView weekdayName(uint16_t dayOfWeek) {
    switch (dayOfWeek) {
    case 0: return TEXT("Sonntag");
    case 1: return TEXT("Montag");
    case 2: return TEXT("Dienstag");
    case 3: return TEXT("Mittwoch");
    case 4: return TEXT("Donnerstag");
    case 5: return TEXT("Freitag");
    case 6: return TEXT("Samstag");
    default: return TEXT("?");
    }
}

namespace {
TextView errorMeaning(uint16_t code) {
    switch (code) {
    case 2: return TEXT("Datei nicht gefunden");
    case 3: return TEXT("Pfad nicht gefunden");
    case 4: return TEXT("Zu viele offene Dateien");
    case 5: return TEXT("Zugriff verweigert");
    case 6: return TEXT("Ungültige Dateikennung");
    case 29: return TEXT("Schreibfehler");
    case 30: return TEXT("Lesefehler");
    case 100: return TEXT("Lesefehler: Dateiende überschritten");
    case 101: return TEXT("Schreibfehler: Datenträger voll");
    default: return TEXT("Fehler bei einer Dateioperation");
    }
}
}  // namespace

void runtimeError(uint16_t code) {
    // One line of its own at the cursor, in light grey on black whatever the
    // colours of the moment: after a wipe they are black on black, and a
    // report nobody can read would leave a failed run looking like a quiet
    // one.
    setForeground(7);
    setBackground(0);
    if (cursorColumn() != 1) writeLine();
    write(TEXT("Laufzeitfehler "));
    writeNumber(code);
    write(TEXT(": "));
    write(errorMeaning(code));
    write(TEXT("."));
    writeLine();
    exitProgram(static_cast<uint8_t>(code > 255 ? 255 : code));
}
