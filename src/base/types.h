// Basic types shared by all of Vestrik: fixed-size strings, clock readings,
// code page 437 literals. Freestanding: nothing here allocates or throws.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "src/base/utf8.h"

// A view of bytes (code page 437) that someone else owns.
struct TextView {
    const uint8_t* data;
    uint16_t length;
};

// Length-prefixed string of at most Max characters (Max <= 255). Assignment
// truncates to Max; the bytes past `length` have no meaning.
template <int Max>
struct ShortString {
    static_assert(Max >= 1 && Max <= 255, "a ShortString holds 1 to 255 characters");
    uint8_t length;
    uint8_t text[Max];

    static constexpr int capacity = Max;
    TextView view() const { return TextView{text, length}; }
    void clear() { length = 0; }
    void assign(TextView t) {
        uint16_t n = t.length > Max ? Max : t.length;
        for (uint16_t i = 0; i < n; ++i) text[i] = t.data[i];
        length = static_cast<uint8_t>(n);
    }
    // Appends as much of t as fits.
    void append(TextView t) {
        for (uint16_t i = 0; i < t.length && length < Max; ++i) text[length++] = t.data[i];
    }
    void appendChar(uint8_t c) {
        if (length < Max) text[length++] = c;
    }
};

// A 32-bit number in 4 bytes, least significant first, as the files' and
// records' byte codecs write it.
inline void putLittleEndian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t littleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The letter in upper case (a to z only; every other byte as it is).
constexpr uint8_t asciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The capital hexadecimal digit of the low four bits of v.
constexpr uint8_t hexDigit(uint32_t v) {
    return static_cast<uint8_t>((v & 15) < 10 ? '0' + (v & 15) : 'A' + (v & 15) - 10);
}

// Whole-text comparison: same length, same bytes.
inline bool sameText(TextView a, TextView b) {
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; ++i)
        if (a.data[i] != b.data[i]) return false;
    return true;
}

// The text of a NUL-terminated ASCII string (an option's name, a word).
inline TextView asciiView(const char* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    return TextView{reinterpret_cast<const uint8_t*>(text), n};
}

// The same ASCII word, letters in either case ("--Help" is "--help").
inline bool sameWord(TextView a, const char* word) {
    auto lower = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; };
    TextView b = asciiView(word);
    if (a.length != b.length) return false;
    for (uint16_t i = 0; i < a.length; ++i)
        if (lower(a.data[i]) != lower(b.data[i])) return false;
    return true;
}

// A clock reading. dayOfWeek 0 = Sunday.
struct TimeStamp {
    uint16_t year, month, day, dayOfWeek;
    uint16_t hour, minute, second, hundredths;
};

// ---------------------------------------------------------------------------
// Code page 437 literals. TEXT("Paßwort:") is a TextView whose bytes are the
// CP437 encoding of the UTF-8 literal, converted at compile time; a character
// without a CP437 form stops the compilation.

namespace cp437 {

// Unicode code points of the CP437 characters 128..255.
inline constexpr uint16_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Glyphs that a PC shows for the control codes 0..31 (0 as an empty cell).
inline constexpr uint16_t controlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// The code point a screen cell with this CP437 byte shows.
constexpr uint16_t glyphOf(uint8_t c) {
    if (c < 32) return controlGlyphs[c];
    if (c == 127) return 0x2302;
    if (c < 128) return c;
    return upperHalf[c - 128];
}

// CP437 byte of a code point, or -1 when it has none. Plain ASCII maps to
// itself; § and ¶ map to their PC positions 21 and 20.
constexpr int fromCodePoint(uint32_t cp) {
    if (cp < 128) return static_cast<int>(cp);
    if (cp == 0x00A7) return 21;
    if (cp == 0x00B6) return 20;
    for (int i = 0; i < 128; ++i)
        if (upperHalf[i] == cp) return 128 + i;
    return -1;
}

// The UTF-8 bytes of a code point below 0x10000 into out (room for 3);
// returns how many.
constexpr uint8_t toUtf8(uint16_t cp, uint8_t* out) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 3;
}

void characterWithoutCp437Form();  // never defined: reached only at compile time

template <size_t N>
struct Literal {
    uint8_t bytes[N]{};
    uint16_t length = 0;
    consteval Literal(const char (&text)[N]) {
        uint8_t utf8[N]{};
        for (size_t i = 0; i < N; ++i) utf8[i] = static_cast<uint8_t>(text[i]);
        size_t i = 0;
        while (i + 1 < N) {
            uint32_t cp = 0;
            int taken = utf8::decode(utf8 + i, N - 1 - i, cp);
            int c = taken > 0 ? fromCodePoint(cp) : -1;
            if (c < 0) characterWithoutCp437Form();
            bytes[length++] = static_cast<uint8_t>(c);
            i += static_cast<size_t>(taken);
        }
    }
};

template <Literal L>
inline constexpr Literal<sizeof(L.bytes)> stored = L;

// The byte of one character, as a readable literal: glyph("╔") is 0xC9.
template <size_t N>
consteval uint8_t glyph(const char (&text)[N]) {
    uint8_t bytes[N]{};
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    uint32_t cp = 0;
    int c = utf8::decode(bytes, N - 1, cp) == static_cast<int>(N - 1) ? fromCodePoint(cp) : -1;
    if (c < 0) characterWithoutCp437Form();
    return static_cast<uint8_t>(c);
}

}  // namespace cp437

#define TEXT(s) (TextView{::cp437::stored<::cp437::Literal(s)>.bytes, ::cp437::stored<::cp437::Literal(s)>.length})

static_assert(cp437::Literal("Paßwort:").bytes[2] == 0xE1, "ß is E1");
static_assert(cp437::Literal("»«").bytes[0] == 175 && cp437::Literal("»«").bytes[1] == 174, "» « are 175 174");
static_assert(cp437::Literal("▒╔═║").length == 4 && cp437::Literal("▒╔═║").bytes[0] == 0xB1, "box characters");

