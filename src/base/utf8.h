// UTF-8 read one byte at a time: the literals of the source at compile time
// (TEXT), the keys of a terminal at run time, and the texts of the tests.
// Freestanding, no state of its own.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace utf8 {

// The continuation bytes that follow a lead byte (0 for plain ASCII), with
// the code point bits the lead byte holds in `bits`; -1 for a byte that no
// character begins with (a continuation byte, C0, C1, F5-FF).
constexpr int continuationsAfter(uint8_t lead, uint32_t& bits) {
    if (lead < 0x80) { bits = lead; return 0; }
    if (lead >= 0xC2 && lead <= 0xDF) { bits = lead & 0x1Fu; return 1; }
    if (lead >= 0xE0 && lead <= 0xEF) { bits = lead & 0x0Fu; return 2; }
    if (lead >= 0xF0 && lead <= 0xF4) { bits = lead & 0x07u; return 3; }
    return -1;
}

constexpr bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bits so far with those of one more continuation byte.
constexpr uint32_t withContinuation(uint32_t bits, uint8_t b) { return (bits << 6) | (b & 0x3Fu); }

// False for what a sequence of `length` bytes may spell but no character
// is: an overlong form, a surrogate, a code point above 10FFFF.
constexpr bool isCharacter(uint32_t cp, int length) {
    uint32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return cp >= smallest && !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
}

// The character that begins at text[0] (n bytes left): its code point into
// cp, and the bytes it takes; 0 when no character begins there (a byte no
// character begins with, a sequence cut short, not a character).
constexpr int decode(const uint8_t* text, size_t n, uint32_t& cp) {
    if (n == 0) return 0;
    uint32_t bits = 0;
    int more = continuationsAfter(text[0], bits);
    if (more < 0 || static_cast<size_t>(more) >= n) return 0;
    for (int i = 1; i <= more; ++i) {
        if (!isContinuation(text[i])) return 0;
        bits = withContinuation(bits, text[i]);
    }
    if (!isCharacter(bits, more + 1)) return 0;
    cp = bits;
    return more + 1;
}

}  // namespace utf8
