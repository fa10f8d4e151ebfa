// SHA-256 (the Secure Hash Standard's 32-bit hash), HMAC and PBKDF2 over it.
#include "src/crypto/sha256.h"

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
const uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the
// first 8 primes.
const uint32_t initialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// n must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t rotateRight(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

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

// One 64-byte block into the state. The message schedule is kept as a ring
// of 16 words: word t (t >= 16) replaces word t - 16, the oldest one that
// the later words still need being t - 15.
void compress(uint32_t* state, const uint8_t* block) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = bigEndianWord(block + 4 * t);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t word;
        if (t < 16) {
            word = w[t];
        } else {
            // The index t & 15 finds a word in the ring: for t = 16, word 1 is at 1, word 14 at 14
            // and word 9 at 9, while slot 0 still holds word 0.
            uint32_t w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
            uint32_t s0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
            uint32_t s1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
            // Reads w[t & 15] as word t - 16, so the sum must be complete before the next line
            // overwrites that slot. The additions wrap modulo 2^32, as the hash requires.
            word = w[t & 15] + s0 + w[(t - 7) & 15] + s1;
            w[t & 15] = word;
        }
        uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        uint32_t t1 = h + sum1 + choice + roundConstants[t] + word;
        uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = sum0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // changes, and e needs d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
    // The schedule is derived from the block, which may hold key or password bytes.
    forgetSecret(w, sizeof w);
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
    HmacSha256 keyed;  // the password's two pad states, copied for every use
    HmacSha256 round;
    uint8_t u[sha256DigestBytes];
    uint8_t t[sha256DigestBytes];
    // Hashing the pads once saves two compressions in every iteration: each then costs one for the
    // inner and one for the outer hash.
    hmacSha256Begin(keyed, password, passwordLength);
    uint32_t blockNumber = 1;
    for (uint16_t done = 0; done < outLength; ++blockNumber) {
        // U1 = PRF(password, salt || INT(blockNumber)), Uj = PRF(password, Uj-1),
        // T = U1 xor U2 xor ... xor Uc.
        uint8_t number[4];
        putBigEndianWord(blockNumber, number);
        // Works on a copy because hmacSha256End wipes what it is given; keyed must stay intact for
        // the next use.
        round = keyed;
        hmacSha256Add(round, salt, saltLength);
        hmacSha256Add(round, number, 4);
        hmacSha256End(round, u);
        for (uint16_t i = 0; i < sha256DigestBytes; ++i) t[i] = u[i];
        // Starts at 1 because U1 is already in t; with iterations 1 the loop does not run.
        for (uint32_t j = 1; j < iterations; ++j) {
            round = keyed;
            hmacSha256Add(round, u, sha256DigestBytes);
            hmacSha256End(round, u);
            for (uint16_t i = 0; i < sha256DigestBytes; ++i) t[i] ^= u[i];
        }
        // The last block is cut to what is still wanted: for outLength 40 the first block gives 32
        // bytes and the second 8. An outLength of 0 writes nothing.
        for (uint16_t i = 0; i < sha256DigestBytes && done < outLength; ++i) out[done++] = t[i];
    }
    // keyed is never passed to hmacSha256End, so nothing else has wiped its password-derived
    // states.
    forgetSecret(&keyed, sizeof keyed);
    forgetSecret(&round, sizeof round);
    forgetSecret(u, sizeof u);
    forgetSecret(t, sizeof t);
}
