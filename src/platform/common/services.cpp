// The system services that are the same on every platform: the random
// generator and the weekday names.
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
