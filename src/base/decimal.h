// Whole numbers as decimal text: no leading zeros or spaces.
#pragma once
#include <stdint.h>

// The digits of n, most significant first, into digits (room for 10).
// Returns how many were written (1 to 10).
uint8_t decimalDigits(uint32_t n, uint8_t* digits);

// The same as a C string, into text (room for 11).
void decimalText(uint32_t n, char* text);

// True for the characters '0' to '9'.
inline bool isDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }
