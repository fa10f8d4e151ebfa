// COUNTER.COM, a test helper: a program that runs while the resident lock
// (VLOCK.COM) watches. About three times a second it counts on, shows the
// count in row 5 ("Zaehler 00012"), draws a spinner in column 80 of row 1 and
// appends the count as a line ("12") to COUNTER.TXT in the current
// directory. Every key it reads (INT 16h) goes into the file as a line
// "Taste X" (X the character, or its scan code in hexadecimal); Q ends it.
// Usage: COUNTER
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/base/decimal.h"

namespace {
constexpr char fileName[] = "COUNTER.TXT";
uint8_t line[16];

void append(const uint8_t* text, uint16_t length) {
    Registers r{};
    r.ax = 0x3D01;  // existing, for writing
    r.dx = nearAddress(fileName);
    intcall(0x21, r);
    if (r.carry) {
        r = Registers{};
        r.ax = 0x3C00;
        r.dx = nearAddress(fileName);
        intcall(0x21, r);
        if (r.carry) return;
    }
    uint16_t handle = r.ax;
    r = Registers{};
    r.ax = 0x4202;  // to the end
    r.bx = handle;
    intcall(0x21, r);
    r = Registers{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = length;
    r.dx = nearAddress(text);
    intcall(0x21, r);
    r = Registers{};
    r.ax = 0x3E00;
    r.bx = handle;
    intcall(0x21, r);
}

uint16_t decimal(uint32_t n, uint8_t* to, uint8_t width) {
    for (int i = width - 1; i >= 0; --i) {
        to[i] = static_cast<uint8_t>('0' + n % 10);
        n /= 10;
    }
    return width;
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint16_t screen = textScreenSegment();
    const char* spinner = "|/-\\";
    uint32_t count = 0;
    uint32_t last = farRead32(0x40, 0x6C);
    for (;;) {
        Registers r{};
        r.ax = 0x0100;  // a key waiting? (ZF clear when there is one)
        intcall(0x16, r);
        // intcall gives no ZF: compare the buffer's head and tail instead.
        if (farRead16(0x40, 0x1A) != farRead16(0x40, 0x1C)) {
            r = Registers{};
            intcall(0x16, r);
            uint8_t c = r.al();
            if (c == 'q' || c == 'Q') endProgram(0);
            uint16_t n = 0;
            for (const char* p = "Taste "; *p; ++p) line[n++] = static_cast<uint8_t>(*p);
            if (c >= 32 && c < 127) line[n++] = c;
            else {
                const char* hex = "0123456789ABCDEF";
                line[n++] = static_cast<uint8_t>(hex[r.ah() >> 4]);
                line[n++] = static_cast<uint8_t>(hex[r.ah() & 15]);
            }
            line[n++] = '\r';
            line[n++] = '\n';
            append(line, n);
        }
        uint32_t now = farRead32(0x40, 0x6C);
        if (now - last < 6) continue;
        last = now;
        ++count;
        const char* label = "Zaehler ";
        for (uint16_t i = 0; label[i]; ++i) farWrite16(screen, static_cast<uint16_t>((4 * 80 + i) * 2), static_cast<uint16_t>(0x0700 | label[i]));
        uint8_t digits[5];
        decimal(count, digits, 5);
        for (uint16_t i = 0; i < 5; ++i) farWrite16(screen, static_cast<uint16_t>((4 * 80 + 8 + i) * 2), static_cast<uint16_t>(0x0700 | digits[i]));
        farWrite16(screen, 79 * 2, static_cast<uint16_t>(0x0700 | spinner[count % 4]));
        uint16_t n = decimalDigits(count, line);
        line[n++] = '\r';
        line[n++] = '\n';
        append(line, n);
    }
}
