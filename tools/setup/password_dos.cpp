// The hashed password on DOS: a salt from the clocks of the PC and the
// timing of the keys typed, and the count of rounds measured on this PC.
//
// DOS has no random source. What a PC offers: the BIOS tick count (18.2 a
// second since midnight), the real-time clock, the interval timer's counter
// (1,193,182 steps a second, so it tells where inside a tick the run is),
// and the instants at which the keys of the password entry arrive. Each
// key's instant goes into a SHA-256 pool as it is typed; the salt is the
// pool's digest over everything, read once more at the end.
#include "src/crypto/sha256.h"
#include "src/platform/dos/machine.h"
#include "tools/setup/password_store.h"

namespace {

constexpr uint32_t ticksPerDay = 0x1800B0;
constexpr uint32_t timerClocksPerSecond = 1193182;

Sha256 pool;
bool poolBegun;

void addToPool(const void* data, uint16_t length) {
    if (!poolBegun) {
        sha256Begin(pool);
        poolBegun = true;
    }
    sha256Add(pool, static_cast<const uint8_t*>(data), length);
}

// The timer now: the tick count and the clocks since that tick began.
struct Instant {
    uint32_t ticks;
    uint16_t clocks;
};

Instant now() {
    Instant i;
    timerReading(i.ticks, i.clocks);
    return i;
}

void addInstant() {
    Instant i = now();
    uint8_t bytes[6] = {static_cast<uint8_t>(i.ticks), static_cast<uint8_t>(i.ticks >> 8),
                        static_cast<uint8_t>(i.ticks >> 16), static_cast<uint8_t>(i.ticks >> 24),
                        static_cast<uint8_t>(i.clocks), static_cast<uint8_t>(i.clocks >> 8)};
    addToPool(bytes, sizeof bytes);
}

// Timer clocks from `start` to now, across midnight's restart of the count.
uint32_t clocksSince(const Instant& start) {
    Instant end = now();
    uint32_t ticks = end.ticks >= start.ticks ? end.ticks - start.ticks : end.ticks + ticksPerDay - start.ticks;
    return ticks * 65536u + end.clocks - start.clocks;
}

}  // namespace

void noteSecretKeyTiming() { addInstant(); }

TextView defaultIterationsHelp() { return TEXT("1 s dieses PCs"); }

void newPasswordSalt(uint8_t* salt) {
    addInstant();
    // The real-time clock: seconds, minutes, hours, day, month, year and
    // the divider status.
    static const uint8_t registers[] = {0x00, 0x02, 0x04, 0x07, 0x08, 0x09, 0x0A};
    for (uint8_t r : registers) {
        uint8_t value = cmosRegister(r);
        addToPool(&value, 1);
    }
    // The timer counter sampled between the RTC reads and now, and once
    // more after a pass through the pool's own compression.
    addInstant();
    uint8_t digest[sha256DigestBytes];
    sha256End(pool, digest);
    poolBegun = false;
    for (uint16_t i = 0; i < passwordSaltBytes; ++i) salt[i] = digest[i];
    forgetSecret(digest, sizeof digest);
}

// The count of one second on this PC. An attempt of the lock is a whole
// derivation: a fixed part (the key's two pad blocks, the salt's block,
// the end) and then two compressions a round. So the fixed part and one
// round are timed by a derivation of one round, the further rounds by
// derivations of 16 until a second has gone by (each less the first
// derivation's time: 15 rounds), and the count is what fills the second
// after the fixed part. Times in 1/256 of a timer clock, so that a fast PC (a round
// in a few clocks) still gets a close count.
uint32_t defaultPasswordIterations() {
    constexpr uint32_t chunk = 16;
    uint8_t code[84];  // the longest entry
    for (uint16_t i = 0; i < sizeof code; ++i) code[i] = static_cast<uint8_t>('0' + i % 10);
    uint8_t salt[passwordSaltBytes] = {};
    uint8_t hash[passwordHashBytes];
    Instant start = now();
    pbkdf2Sha256(code, sizeof code, salt, sizeof salt, 1, hash, sizeof hash);
    uint32_t fixed = clocksSince(start);
    if (fixed >= timerClocksPerSecond) return 1;
    start = now();
    uint32_t chunks = 0, elapsed = 0;
    while (chunks * chunk < maxPasswordIterations && elapsed < timerClocksPerSecond) {
        pbkdf2Sha256(code, sizeof code, salt, sizeof salt, chunk, hash, sizeof hash);
        ++chunks;
        elapsed = clocksSince(start);
    }
    // Each chunk less the one-round derivation: its other rounds. Where the
    // clock is not steady (an emulator that changes its speed) and the
    // chunks took less than their fixed parts, the whole chunks are rounds.
    uint32_t rounds = chunks * (chunk - 1);
    uint32_t roundsTime = elapsed - chunks * fixed;
    if (elapsed <= chunks * fixed) {
        rounds = chunks * chunk;
        roundsTime = elapsed;
        fixed = 0;
    }
    uint32_t perRound = (roundsTime / rounds) * 256 + (roundsTime % rounds) * 256 / rounds;
    if (perRound == 0) return maxPasswordIterations;
    uint32_t count = (timerClocksPerSecond - fixed) * 256 / perRound;  // at most 2^29 / perRound
    if (count == 0) return 1;
    return count < maxPasswordIterations ? count : maxPasswordIterations;
}
