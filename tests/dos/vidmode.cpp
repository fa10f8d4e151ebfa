// VIDMODE.COM, a test helper: sets a video mode through the video BIOS
// before another program starts, as a previous program may have left it.
//
//   VIDMODE MODE [ROWS]      e.g. VIDMODE 1, VIDMODE 13, VIDMODE 3 50
//
// MODE in hexadecimal (INT 10h AH=00h). ROWS 43 or 50 then loads the 8x8
// font into a text mode (INT 10h AX=1112h), with 350 scan lines for 43 rows
// and 400 for 50 set first on a VGA (AX=1201h/1202h, BL=30h; an EGA has
// 350 and ignores it). ERRORLEVEL 1 for a command line it cannot read.
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
// The numbers of the command tail, each in `base`; false when a word is
// not a number.
bool readNumbers(uint16_t* numbers, uint8_t& count, uint8_t room) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    count = 0;
    bool inWord = false;
    for (uint16_t i = 0; i <= length; ++i) {
        char c = i < length ? static_cast<char>(farRead8(segment, static_cast<uint16_t>(0x81 + i))) : ' ';
        if (c == ' ' || c == '\t' || c == '\r') {
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (count == room) return false;
            numbers[count++] = 0;
            inWord = true;
        }
        // The mode is hexadecimal, the rows decimal.
        uint16_t base = count == 1 ? 16 : 10;
        int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0 || digit >= static_cast<int>(base)) return false;
        numbers[count - 1] = static_cast<uint16_t>(numbers[count - 1] * base + digit);
    }
    return count >= 1;
}

void video(uint16_t ax, uint16_t bx = 0) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    intcall(0x10, r);
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint16_t numbers[2];
    uint8_t count;
    if (!readNumbers(numbers, count, 2) || numbers[0] > 0x7F ||
        (count == 2 && numbers[1] != 43 && numbers[1] != 50))
        exitProgram(1);
    if (count == 2) video(numbers[1] == 43 ? 0x1201 : 0x1202, 0x0030);
    video(numbers[0]);  // AH 0: set the mode
    if (count == 2) video(0x1112, 0x0000);
    exitProgram(0);
}
