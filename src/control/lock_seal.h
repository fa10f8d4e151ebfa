// The seal: a record of 16 bytes inside VSTART.COM that names the lock it
// was built with, written by the build (tools/seal.py) once both programs
// are linked, and read by the start program before it runs the lock and by
// the tools that check an installation:
//
//     56 53 54 53 45 41 4C 31   the mark "VSTSEAL1"
//     LL LL LL LL               the length of VESTRIK.COM, little-endian
//     CC CC CC CC               its CRC-32 (crc32.h), little-endian
//
// A VSTART.COM that the build did not seal holds FFFFFFFFh as the length,
// which no lock has: it runs nothing.
#pragma once
#include <stdint.h>

constexpr uint16_t lockSealBytes = 16;
constexpr uint8_t lockSealMark[8] = {'V', 'S', 'T', 'S', 'E', 'A', 'L', '1'};
constexpr uint32_t unsealedLength = 0xFFFFFFFFu;

struct LockSeal {
    uint32_t length;
    uint32_t crc;
};

// The seal in the image of a VSTART.COM of `size` bytes: true when the mark
// occurs exactly once, with room for the record behind it, and the record
// is sealed.
bool findLockSeal(const uint8_t* image, uint32_t size, LockSeal& seal);

// The seal of the VSTART.COM in the file `name`, as findLockSeal finds it
// in the whole image, read in pieces of `room` bytes (at least 32) through
// `buffer`: 0 with `sealed` (and the seal), or the error number of the open
// or of a read that failed (2: no such file).
uint16_t readLockSealOfFile(const char* name, uint8_t* buffer, uint16_t room, LockSeal& seal, bool& sealed);

// What a lock checked against a seal is.
enum class LockCheck : uint8_t { whole, wrongLength, wrongSum };

// Checks the image of a lock of `length` bytes, given in pieces: begin with
// lockCheckBegin, add every piece in order, then judge.
struct LockChecking {
    uint32_t length;
    uint32_t running;
};
void lockCheckBegin(LockChecking& c);
void lockCheckAdd(LockChecking& c, const uint8_t* data, uint32_t length);
LockCheck lockCheckJudge(const LockChecking& c, const LockSeal& seal);

// Reads the file `name` whole, in pieces of `room` bytes through `buffer`,
// and judges it against the seal: 0 with the judgement in `result`, or the
// error number of the open or of a read that failed (2: no such file).
uint16_t checkLockFile(const char* name, const LockSeal& seal, uint8_t* buffer, uint16_t room, LockCheck& result);
