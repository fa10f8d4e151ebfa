// CRC-32, a byte at a time through a table made at compile time.
#include "src/crypto/crc32.h"

namespace {

struct Crc32Table {
    uint32_t entry[256];
};

constexpr Crc32Table makeTable() {
    Crc32Table t{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t c = byte;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t.entry[byte] = c;
    }
    return t;
}

constexpr Crc32Table table = makeTable();
static_assert(table.entry[1] == 0x77073096u && table.entry[255] == 0x2D02EF8Du);

}  // namespace

uint32_t crc32Add(uint32_t running, const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) running = table.entry[(running ^ data[i]) & 0xFF] ^ (running >> 8);
    return running;
}
