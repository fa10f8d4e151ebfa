// The system service that is the same on every platform: the random
// generator.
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
