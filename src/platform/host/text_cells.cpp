// The text into the console's cells (console_port.h) on Linux and on the
// simulated machine: a loop over the bytes.
#include "src/platform/console_port.h"

uint16_t portTextIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute) {
    uint16_t high = static_cast<uint16_t>(attribute << 8);
    uint16_t n = 0;
    for (; n < length && text[n] > 13; ++n) cells[n] = static_cast<uint16_t>(high | text[n]);
    return n;
}
