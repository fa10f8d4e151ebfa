/*
 * Divides by ten into a reversed buffer, then copies it out turned round.
 */
#include "src/base/decimal.h"

uint8_t decimalDigits(uint32_t n, uint8_t* digits) {
    uint8_t reversed[10];
    uint8_t count = 0;
    // Tested at the end, so that 0 still gives one digit.
    do {
        reversed[count++] = static_cast<uint8_t>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (uint8_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    return count;
}

void decimalText(uint32_t n, char* text) {
    uint8_t count = decimalDigits(n, reinterpret_cast<uint8_t*>(text));
    text[count] = 0;
}
