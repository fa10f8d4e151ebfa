/*
 * Turns test texts into the bytes the program works with, and screen bytes back into text that a
 * failed test can print. Screens are compared as raw bytes, and only rows that differ are
 * converted to UTF-8 for the report. No state is kept between calls.
 */
#include "tests/unit/fixture.h"

#include <cstdio>
#include <vector>

#include "src/base/types.h"
#include "src/entry/entry.h"

namespace fixture {

std::string cp437(const std::string& utf8) {
    std::string out;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        int taken = ::utf8::decode(bytes + i, utf8.size() - i, cp);
        int c = taken > 0 ? ::cp437::fromCodePoint(cp) : -1;
        out.push_back(static_cast<char>(c < 0 ? '?' : c));
        // A byte that does not decode gives one '?' and is skipped alone; without the step of 1
        // the loop would never end.
        i += static_cast<size_t>(taken > 0 ? taken : 1);
    }
    return out;
}

namespace {
void putUtf8(std::string& s, uint16_t cp) {
    uint8_t bytes[3];
    uint8_t n = ::cp437::toUtf8(cp, bytes);
    s.append(reinterpret_cast<const char*>(bytes), n);
}

std::string utf8Row(const uint8_t* row) {
    std::string s;
    for (int c = 0; c < 80; ++c) putUtf8(s, row[c] == 0 ? 0x00B7 : ::cp437::glyphOf(row[c]));
    return s;
}

std::string hexRow(const uint8_t* row) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int c = 0; c < 80; ++c) {
        // High digit first: attribute 0x1F prints as 1F, so column c, counted from 0, starts at
        // offset 2c.
        s.push_back(digits[row[c] >> 4]);
        s.push_back(digits[row[c] & 15]);
    }
    return s;
}
}  // namespace

std::string screenDiff(const Screen& expected, const Screen& actual) {
    std::string out;
    for (int r = 0; r < 25; ++r) {
        bool chars = std::memcmp(expected.ch[r], actual.ch[r], 80) != 0;
        bool attrs = std::memcmp(expected.attr[r], actual.attr[r], 80) != 0;
        if (!chars && !attrs) continue;
        out += "row " + std::to_string(r + 1) + (chars ? " characters" : "") + (attrs ? " attributes" : "") + "\n";
        out += "  expected |" + utf8Row(expected.ch[r]) + "|\n";
        out += "  actual   |" + utf8Row(actual.ch[r]) + "|\n";
        if (attrs) {
            out += "  expected attributes " + hexRow(expected.attr[r]) + "\n";
            out += "  actual attributes   " + hexRow(actual.attr[r]) + "\n";
        }
    }
    // Added only when some row differed, because screensEqual takes an empty result as equality.
    if (!out.empty()) out = "(character 0 shown as ·)\n" + out;
    return out;
}

std::string passwordCodeOf(const std::string& keys) {
    PasswordCode p;
    p.clear();
    for (char c : keys) appendKeyCode(p, static_cast<uint8_t>(c));
    // Built with the length, so a zero byte in the code would not cut the string short.
    return std::string(reinterpret_cast<const char*>(p.text), p.length);
}

}  // namespace fixture
