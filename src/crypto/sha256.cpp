// SHA-256 (the Secure Hash Standard's 32-bit hash), HMAC and PBKDF2 over it;
// the compression function itself is the platform's (sha256_port.h).
#include "src/crypto/sha256.h"

#include "src/platform/sha256_port.h"

namespace {

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
const uint32_t initialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

uint32_t bigEndianWord(const uint8_t* p) {
    // The casts come before the shifts because a byte is promoted only to int, where a shift by 24
    // could run into the sign bit.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void putBigEndianWord(uint32_t w, uint8_t* p) {
    p[0] = static_cast<uint8_t>(w >> 24);
    p[1] = static_cast<uint8_t>(w >> 16);
    p[2] = static_cast<uint8_t>(w >> 8);
    p[3] = static_cast<uint8_t>(w);
}

// The 64 bytes of `block` into the state, through the platform's
// compression.
void compress(uint32_t* state, const uint8_t* block) {
    uint32_t words[16];
    for (int t = 0; t < 16; ++t) words[t] = bigEndianWord(block + 4 * t);
    portSha256Compress(state, words, state);
    forgetSecret(words, sizeof words);
}

}  // namespace

void forgetSecret(void* data, uint16_t size) {
    // Writing through volatile keeps the compiler from dropping the stores to a buffer that is not
    // read again.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    for (uint16_t i = 0; i < size; ++i) p[i] = 0;
}

bool sameBytesInConstantTime(const uint8_t* a, const uint8_t* b, uint16_t length) {
    uint8_t difference = 0;
    // Differences are gathered with OR and the loop has no early exit, so its length does not tell
    // where the first difference lies. A length of 0 counts as equal.
    for (uint16_t i = 0; i < length; ++i) difference = static_cast<uint8_t>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

void sha256Begin(Sha256& h) {
    for (int i = 0; i < 8; ++i) h.state[i] = initialState[i];
    h.bytesLow = 0;
    h.bytesHigh = 0;
    h.used = 0;
}

void sha256Add(Sha256& h, const uint8_t* data, uint16_t length) {
    uint32_t before = h.bytesLow;
    h.bytesLow += length;
    // An unsigned sum that wrapped is smaller than before: 0xFFFFFFF0 + 0x20 gives 0x10, and the
    // carry goes into bytesHigh.
    if (h.bytesLow < before) ++h.bytesHigh;
    for (uint16_t i = 0; i < length; ++i) {
        h.block[h.used++] = data[i];
        // A full block is compressed at once, so used is below 64 between calls and sha256End has
        // room for its 0x80 byte.
        if (h.used == sha256BlockBytes) {
            compress(h.state, h.block);
            h.used = 0;
        }
    }
}

void sha256End(Sha256& h, uint8_t* digest) {
    // The length in bits, taken before the padding changes the count.
    uint32_t bitsHigh = (h.bytesHigh << 3) | (h.bytesLow >> 29);
    // Times 8 for bits; the three bits shifted out here are the ones bitsHigh took from bytesLow
    // >> 29. With 0x20000000 bytes, bitsHigh is 1 and bitsLow 0.
    uint32_t bitsLow = h.bytesLow << 3;
    // A 1 bit, zeros up to 8 bytes short of a block's end, the length.
    h.block[h.used++] = 0x80;
    // With 55 bytes in the block, used is now 56 and the length still fits. With 56 it is 57, so
    // this block is filled with zeros and the length goes into a further one.
    if (h.used > sha256BlockBytes - 8) {
        while (h.used < sha256BlockBytes) h.block[h.used++] = 0;
        compress(h.state, h.block);
        h.used = 0;
    }
    while (h.used < sha256BlockBytes - 8) h.block[h.used++] = 0;
    putBigEndianWord(bitsHigh, h.block + 56);
    putBigEndianWord(bitsLow, h.block + 60);
    compress(h.state, h.block);
    for (int i = 0; i < 8; ++i) putBigEndianWord(h.state[i], digest + 4 * i);
    // Wipes the whole state, so sha256Begin must run before h is used again.
    forgetSecret(&h, sizeof h);
}

void hmacSha256Begin(HmacSha256& m, const uint8_t* key, uint16_t keyLength) {
    uint8_t pad[sha256BlockBytes];
    for (uint16_t i = 0; i < sha256BlockBytes; ++i) pad[i] = 0;
    // A key over 64 bytes is replaced by its 32-byte digest, and the zeros already in pad fill the
    // rest. A key of exactly 64 bytes is used as it is.
    if (keyLength > sha256BlockBytes) {
        sha256Begin(m.inner);
        sha256Add(m.inner, key, keyLength);
        sha256End(m.inner, pad);
    } else {
        for (uint16_t i = 0; i < keyLength; ++i) pad[i] = key[i];
    }
    for (uint16_t i = 0; i < sha256BlockBytes; ++i) pad[i] ^= 0x36;
    sha256Begin(m.inner);
    sha256Add(m.inner, pad, sha256BlockBytes);
    // One pass takes the inner pad value off and puts the outer one on: (k ^ 0x36) ^ 0x36 ^ 0x5C
    // is k ^ 0x5C.
    for (uint16_t i = 0; i < sha256BlockBytes; ++i) pad[i] ^= 0x36 ^ 0x5C;
    sha256Begin(m.outer);
    sha256Add(m.outer, pad, sha256BlockBytes);
    forgetSecret(pad, sizeof pad);
}

void hmacSha256Add(HmacSha256& m, const uint8_t* data, uint16_t length) { sha256Add(m.inner, data, length); }

void hmacSha256End(HmacSha256& m, uint8_t* mac) {
    uint8_t innerDigest[sha256DigestBytes];
    // Finishes the inner hash before mac is written, so mac may be the same buffer as data added
    // earlier; pbkdf2Sha256 relies on this with u. Both hashes are wiped here, so m needs
    // hmacSha256Begin before another use.
    sha256End(m.inner, innerDigest);
    sha256Add(m.outer, innerDigest, sha256DigestBytes);
    sha256End(m.outer, mac);
    forgetSecret(innerDigest, sizeof innerDigest);
}

void pbkdf2Sha256(const uint8_t* password, uint16_t passwordLength, const uint8_t* salt, uint16_t saltLength,
                  uint32_t iterations, uint8_t* out, uint16_t outLength) {
    HmacSha256 keyed;  // the password's two pad states, copied for the first round
    HmacSha256 first;
    uint8_t u[sha256DigestBytes];
    // The rounds after the first work on words: the inner hash's message
    // after its pad block is U (32 bytes), the outer's the inner digest, so
    // each is one block of U's 8 words and the padding of a 96-byte message;
    // a compression writes its digest straight into the other's block.
    uint32_t inner[16], outer[16];
    uint32_t t[8];
    for (int i = 8; i < 16; ++i) inner[i] = outer[i] = 0;
    inner[8] = outer[8] = 0x80000000;
    inner[15] = outer[15] = (sha256BlockBytes + sha256DigestBytes) * 8;
    hmacSha256Begin(keyed, password, passwordLength);
    uint32_t blockNumber = 1;
    for (uint16_t done = 0; done < outLength; ++blockNumber) {
        // U1 = PRF(password, salt || INT(blockNumber)), Uj = PRF(password, Uj-1),
        // T = U1 xor U2 xor ... xor Uc.
        uint8_t number[4];
        putBigEndianWord(blockNumber, number);
        first = keyed;
        hmacSha256Add(first, salt, saltLength);
        hmacSha256Add(first, number, 4);
        hmacSha256End(first, u);
        for (int i = 0; i < 8; ++i) inner[i] = t[i] = bigEndianWord(u + 4 * i);
        for (uint32_t j = 1; j < iterations; ++j) {
            portSha256Compress(keyed.inner.state, inner, outer);
            portSha256Compress(keyed.outer.state, outer, inner);
            for (int i = 0; i < 8; ++i) t[i] ^= inner[i];
        }
        for (int i = 0; i < 8; ++i) putBigEndianWord(t[i], u + 4 * i);
        for (uint16_t i = 0; i < sha256DigestBytes && done < outLength; ++i) out[done++] = u[i];
    }
    forgetSecret(&keyed, sizeof keyed);
    forgetSecret(&first, sizeof first);
    forgetSecret(u, sizeof u);
    forgetSecret(inner, sizeof inner);
    forgetSecret(outer, sizeof outer);
    forgetSecret(t, sizeof t);
}
