// The compression function of SHA-256 (sha256_port.h) in portable C++: the
// Linux platform's and the simulated machine's, and the reference that the
// DOS platform's machine code follows step for step.
#include "src/platform/sha256_port.h"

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

inline uint32_t rotateRight(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// Overwrites memory that held a secret, in a way the compiler keeps.
void forget(uint32_t* words, int count) {
    volatile uint32_t* p = words;
    for (int i = 0; i < count; ++i) p[i] = 0;
}

}  // namespace

// The message schedule is kept as a ring of 16 words: word t (t >= 16)
// replaces word t - 16, the oldest one that the later words still need
// being t - 15.
void portSha256Compress(const uint32_t* state, const uint32_t* words, uint32_t* result) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = words[t];
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t word;
        if (t < 16) {
            word = w[t];
        } else {
            uint32_t w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
            uint32_t s0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
            uint32_t s1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
            word = w[t & 15] + s0 + w[(t - 7) & 15] + s1;
            w[t & 15] = word;
        }
        uint32_t sum1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        uint32_t t1 = h + sum1 + choice + roundConstants[t] + word;
        uint32_t sum0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = sum0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Element by element, so that `result` may be `state`.
    result[0] = state[0] + a;
    result[1] = state[1] + b;
    result[2] = state[2] + c;
    result[3] = state[3] + d;
    result[4] = state[4] + e;
    result[5] = state[5] + f;
    result[6] = state[6] + g;
    result[7] = state[7] + h;
    forget(w, 16);
}
