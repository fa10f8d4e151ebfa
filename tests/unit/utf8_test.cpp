// The UTF-8 reader that the literals, the terminal's keys and the tests'
// texts share: what begins a character, and what is none.
#include <gtest/gtest.h>

#include <string>

#include "src/base/utf8.h"

namespace {

struct Case {
    const char* what;
    std::string bytes;
    int taken;      // 0: no character begins here
    uint32_t cp;
};

TEST(Utf8, DecodesOneCharacterOrNone) {
    const Case cases[] = {
        {"ASCII", "A", 1, 0x41},
        {"two bytes (\xC3\x9F)", "\xC3\x9F", 2, 0xDF},
        {"three bytes (\xE2\x95\x94)", "\xE2\x95\x94", 3, 0x2554},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"only the first character", "\xC3\x9F" "x", 2, 0xDF},
        {"nothing left", "", 0, 0},
        {"cut short", "\xE2\x95", 0, 0},
        {"a continuation byte first", "\x9F", 0, 0},
        {"a lead byte without its continuation", "\xC3x", 0, 0},
        {"overlong (C0 80)", "\xC0\x80", 0, 0},
        {"overlong in three bytes", "\xE0\x80\xAF", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"above 10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"F5 begins nothing", "\xF5\x80\x80\x80", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t cp = 0xFFFFFFFF;
        int taken = utf8::decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), cp);
        EXPECT_EQ(taken, c.taken) << c.what;
        if (c.taken > 0) EXPECT_EQ(cp, c.cp) << c.what;
        else EXPECT_EQ(cp, 0xFFFFFFFFu) << c.what << ": cp left alone";
    }
}

}  // namespace
