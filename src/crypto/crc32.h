// CRC-32 as zip, PNG and Ethernet compute it (the reflected polynomial
// EDB88320h, begun with all ones and inverted at the end): the check sum
// by which the start program knows the lock it was built with. Nothing
// here can fail.
#pragma once
#include <stdint.h>

constexpr uint32_t crc32Begin = 0xFFFFFFFFu;
// The running value after `length` more bytes.
uint32_t crc32Add(uint32_t running, const uint8_t* data, uint32_t length);
// The check sum of everything added.
constexpr uint32_t crc32End(uint32_t running) { return ~running; }
