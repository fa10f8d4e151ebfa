// The compression function of SHA-256, which each platform supplies to the
// password hash (src/crypto/sha256.cpp): Linux and the simulated machine in
// portable C++ (host/sha256_compress.cpp, the reference), DOS in 386
// machine code (dos/sha256_dos.S). The hash of a password is almost nothing
// but this function, so its speed on the PC is the rounds a second of
// waiting buys. The only port header the steps include.
#pragma once
#include <stdint.h>

// `result` is `state` with the 64-byte block given as its 16 words (each
// word the number its four bytes spell, the first byte highest) compressed
// into it. `result` may be `state` or `words`. Cannot fail.
void portSha256Compress(const uint32_t* state, const uint32_t* words, uint32_t* result);
