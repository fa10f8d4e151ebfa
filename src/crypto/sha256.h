// SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256, the hash of the stored
// password's hashed form. Freestanding: 32-bit arithmetic only, no heap, no
// C library, and small stack frames, so it runs unchanged in the 16-bit DOS
// programs; the compression function is the platform's
// (src/platform/sha256_port.h). Nothing here can fail.
#pragma once
#include <stdint.h>

constexpr uint16_t sha256DigestBytes = 32;
constexpr uint16_t sha256BlockBytes = 64;

struct Sha256 {
    uint32_t state[8];
    uint32_t bytesLow;   // message length in bytes, low and high words
    uint32_t bytesHigh;
    uint8_t block[sha256BlockBytes];
    uint8_t used;  // bytes waiting in `block`
};

void sha256Begin(Sha256& h);
void sha256Add(Sha256& h, const uint8_t* data, uint16_t length);
// The digest; `h` is spent (begin it again to reuse it).
void sha256End(Sha256& h, uint8_t* digest);

// HMAC with SHA-256: the inner hash keyed with the key xor 0x36 bytes, the
// outer with 0x5C; a key longer than a block is hashed first.
struct HmacSha256 {
    Sha256 inner;
    Sha256 outer;
};

void hmacSha256Begin(HmacSha256& m, const uint8_t* key, uint16_t keyLength);
void hmacSha256Add(HmacSha256& m, const uint8_t* data, uint16_t length);
void hmacSha256End(HmacSha256& m, uint8_t* mac);

// PBKDF2 with HMAC-SHA-256 as its pseudo-random function: `outLength`
// bytes derived from the password and the salt in `iterations` rounds
// (at least 1). The key's two hash states are set up once, and every round
// after the first is two compressions from them and nothing else of note.
void pbkdf2Sha256(const uint8_t* password, uint16_t passwordLength, const uint8_t* salt, uint16_t saltLength,
                  uint32_t iterations, uint8_t* out, uint16_t outLength);

// True when the two byte strings are equal, in a time that does not depend
// on where they differ.
bool sameBytesInConstantTime(const uint8_t* a, const uint8_t* b, uint16_t length);

// Overwrites memory that held a secret, in a way the compiler keeps.
void forgetSecret(void* data, uint16_t size);
