// The attributes a monochrome adapter shows for the colours the lock draws
// in: each screen element's colour and what it must become (normal 07h,
// bright 0Fh, reverse 70h, hidden 00h, blinking with bit 7).
#include <gtest/gtest.h>

#include "src/platform/monochrome.h"

namespace {

TEST(Monochrome, EveryElementOfTheLockStaysReadable) {
    struct Case {
        const char* element;
        uint8_t colour;
        uint8_t shown;
    };
    const Case cases[] = {
        {"light grey on black (messages, the cleared screen)", 0x07, 0x07},
        {"white on black (restart notice, countdown places)", 0x0F, 0x0F},
        {"banner shade and frame, light blue on black", 0x09, 0x0F},
        {"banner in blue on black", 0x01, 0x07},
        {"banner in dark grey on black", 0x08, 0x07},
        {"prompt in yellow on black", 0x0E, 0x0F},
        {"prompt in brown on black", 0x06, 0x07},
        {"title line, yellow on blue", 0x1E, 0x70},
        {"title text in the colour of its background", 0x11, 0x70},
        {"review header bar, blue on blue", 0x11, 0x70},
        {"review date line, light green on blue", 0x1A, 0x70},
        {"lockout box, white on red", 0x4F, 0x70},
        {"denial text, blinking white on red", 0xCF, 0xF0},
        {"blinking text on black", 0x8E, 0x8F},
        {"black on black after the wipe", 0x00, 0x00},
        {"blinking black on black", 0x80, 0x00},
        {"black on light grey", 0x70, 0x70},
    };
    for (const Case& c : cases) EXPECT_EQ(monochromeAttribute(c.colour), c.shown) << c.element;
}

}  // namespace
