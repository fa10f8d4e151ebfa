// The colour attributes of the screen as a monochrome adapter (MDA,
// Hercules: text mode 7) shows them readably. Such an adapter knows only
// normal, bright, reverse, hidden and blinking text (and underlines what a
// colour screen shows as blue), so each colour attribute is taken to the
// one of these that keeps its text readable:
//
//   black on black (what the wipe leaves)   -> hidden (00h)
//   any colour on black                     -> normal (07h), bright (0Fh)
//                                              for the bright colours 9-15
//   anything on a coloured background       -> reverse (70h): the red box,
//     (a bar, a box, the title line)           the blue bars, the title line
//   blink (bit 7)                           -> kept, so the denial text
//                                              blinks in reverse (F0h)
//
// Only platform code of a monochrome screen uses it.
#pragma once
#include <stdint.h>

constexpr uint8_t monochromeAttribute(uint8_t colour) {
    constexpr uint8_t hidden = 0x00, normal = 0x07, bright = 0x0F, reverse = 0x70, blink = 0x80;
    uint8_t foreground = colour & 0x0F;
    uint8_t background = (colour >> 4) & 0x07;
    uint8_t shown;
    if (background != 0) shown = reverse;
    else if (foreground == 0) return hidden;
    else shown = foreground >= 9 ? bright : normal;
    return static_cast<uint8_t>(shown | (colour & blink));
}
