// The hashed password on DOS: a salt from what differs between PCs, disks
// and runs, and the count of rounds measured on this PC.
//
// DOS has no random source. What a PC offers goes into the salt's pool
// (salt_pool.h): the instants at which the keys of the password entry
// arrive; the BIOS tick count (18.2 a second since midnight) and the
// interval timer's counter (1,193,182 steps a second, so it tells where
// inside a tick the run is), read around each disk access; the real-time
// clock; the disk's serial number and free space; the interrupt vectors
// (DOS, its drivers and resident programs), the BIOS data area and the
// BIOS's date; the memory DOS gave the tool, its PSP and environment;
// then the seed file that the last run left. Most of it tells PCs and
// disks apart rather than being unforeseeable: the clocks, the keys'
// instants and the seed file are what make two runs on one PC differ.
#include "src/crypto/sha256.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "tools/setup/password_store.h"
#include "tools/setup/salt_pool.h"

namespace {

constexpr uint32_t ticksPerDay = 0x1800B0;
constexpr uint32_t timerClocksPerSecond = 1193182;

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
    addToSaltPool(bytes, sizeof bytes);
}

// Timer clocks from `start` to now, across midnight's restart of the count.
uint32_t clocksSince(const Instant& start) {
    Instant end = now();
    uint32_t ticks = end.ticks >= start.ticks ? end.ticks - start.ticks : end.ticks + ticksPerDay - start.ticks;
    return ticks * 65536u + end.clocks - start.clocks;
}

// `count` bytes of memory from segment:offset on.
void addMemory(uint16_t segment, uint16_t offset, uint16_t count) {
    uint8_t bytes[64];
    while (count > 0) {
        uint16_t n = count < sizeof bytes ? count : sizeof bytes;
        farCopyBytesIn(bytes, segment, offset, n);
        addToSaltPool(bytes, n);
        offset = static_cast<uint16_t>(offset + n);
        count = static_cast<uint16_t>(count - n);
    }
}

// The media ID as DOS gives it: info level, serial number, label, file system.
uint8_t mediaId[26];

// A DOS call on the current drive, what it left in the registers and in
// the media ID, and the instant after it (it may have read the disk).
void addDiskCall(uint16_t ax, uint16_t cx, uint16_t dx) {
    Registers r{};
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    intcall(0x21, r);
    addToSaltPool(&r, sizeof r);
    addToSaltPool(mediaId, sizeof mediaId);
    addInstant();
}

}  // namespace

void noteSecretKeyTiming() { addInstant(); }

TextView defaultIterationsHelp() { return TEXT("1 s dieses PCs"); }

uint16_t newPasswordSalt(uint8_t* salt) {
    addInstant();
    // The real-time clock: seconds, minutes, hours, day, month, year and
    // the divider status.
    static const uint8_t registers[] = {0x00, 0x02, 0x04, 0x07, 0x08, 0x09, 0x0A};
    for (uint8_t r : registers) {
        uint8_t value = cmosRegister(r);
        addToSaltPool(&value, 1);
    }
    addMemory(0x0000, 0x0000, 0x400);  // the interrupt vectors
    addMemory(0x0040, 0x0000, 0x100);  // the BIOS data area
    addMemory(0xF000, 0xFFF5, 8);      // the BIOS's date
    // The memory block DOS gave the tool (its header, the paragraph before
    // the PSP: owner and size), the PSP, and the environment.
    uint16_t psp = programSegment();
    addMemory(static_cast<uint16_t>(psp - 1), 0, 16 + 0x100);
    addMemory(farRead16(psp, 0x2C), 0, 0x100);
    // The disk: the media ID (serial number, label) by 6900h and by IOCTL
    // 0866h, each where the DOS has it; the free space (the first call
    // counts the FAT).
    addDiskCall(0x6900, 0, nearAddress(mediaId));
    addDiskCall(0x440D, 0x0866, nearAddress(mediaId));
    addDiskCall(0x3600, 0, 0);
    addSeedFilesToPool();
    addInstant();
    return drawSaltRenewingSeed(salt);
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
