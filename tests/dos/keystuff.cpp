// KEYSTUFF.COM, a test helper: puts keys into the BIOS keyboard buffer
// (INT 16h AH=05h), so that the next program reads them from the keyboard
// as if typed. Each argument is one key as four hex digits, scan code then
// character code: KEYSTUFF 1E61 1C0D is "a" and Enter. The buffer holds 15
// keys. ERRORLEVEL is the number of keys the buffer refused.
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    uint8_t refused = 0;
    uint16_t key = 0;
    int digits = 0;
    for (uint16_t i = 0; i <= length; ++i) {
        int d = i < length ? hexDigit(farRead8(segment, static_cast<uint16_t>(0x81 + i))) : -1;
        if (d >= 0) {
            key = static_cast<uint16_t>((key << 4) | d);
            ++digits;
            continue;
        }
        if (digits > 0) {
            Registers r{};
            r.ax = 0x0500;
            r.cx = key;
            intcall(0x16, r);
            if (r.al() != 0) ++refused;
        }
        key = 0;
        digits = 0;
    }
    exitProgram(refused);
}
