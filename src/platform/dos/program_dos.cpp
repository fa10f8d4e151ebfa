// What every DOS program has: its command tail and standard handles and the
// end with an exit code; and the calls of the start program of the boot.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

uint8_t copyCommandTail(uint8_t* tail) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    if (length > 127) length = 127;
    uint8_t n = 0;
    for (; n < length; ++n) {
        uint8_t c = farRead8(segment, static_cast<uint16_t>(0x81 + n));
        if (c == '\r') break;
        tail[n] = c;
    }
    tail[n] = 0;
    return n;
}

namespace {
bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }
}  // namespace

int splitCommandTail(const uint8_t* tail, uint8_t length, TextView* words, int room) {
    int count = 0;
    uint8_t i = 0;
    for (;;) {
        while (i < length && isBlank(tail[i])) ++i;
        if (i == length) return count;
        uint8_t start = i;
        while (i < length && !isBlank(tail[i])) ++i;
        if (count < room) words[count] = TextView{tail + start, static_cast<uint16_t>(i - start)};
        ++count;
    }
}

void writeToHandle(uint16_t handle, TextView text) {
    if (text.length == 0) return;  // a write of 0 bytes would mean something else to DOS
    Registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = text.length;
    r.dx = nearAddress(text.data);
    intcall(0x21, r);
}

bool standardInputInformation(uint16_t& info) {
    Registers r{};
    r.ax = 0x4400;
    r.bx = 0;
    intcall(0x21, r);
    info = r.dx;
    return !r.carry;
}

bool readStandardInputByte(uint8_t& byte) {
    Registers r{};
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = nearAddress(&byte);
    intcall(0x21, r);
    return !r.carry && r.ax == 1;
}

void endProgram(uint8_t code) {
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    intcall(0x21, r);
    for (;;) {
    }
}

// --- the start program of the boot -------------------------------------------------

uint16_t keepMemory(uint16_t paragraphs) {
    Registers r{};
    r.ax = 0x4A00;  // ES: our program segment prefix, the block to resize
    r.bx = paragraphs;
    intcall(0x21, r);
    return r.carry ? r.ax : 0;
}

void selectDrive(uint8_t drive) {
    Registers r{};
    r.ax = 0x0E00;
    r.dx = drive;
    intcall(0x21, r);
}

uint8_t currentDrive() {
    Registers r{};
    r.ax = 0x1900;
    intcall(0x21, r);
    return r.al();
}

bool currentDirectory(uint8_t drive, char* path) {
    path[0] = static_cast<char>('A' + drive);
    path[1] = ':';
    path[2] = '\\';
    Registers r{};
    r.ax = 0x4700;
    r.dx = static_cast<uint16_t>(drive + 1);  // 0 would be the current drive
    r.si = nearAddress(path + 3);               // DS:SI, 64 bytes
    intcall(0x21, r);
    if (r.carry) path[3] = 0;
    return !r.carry;
}

uint16_t fullName(const char* name, char* full) {
    Registers r{};
    r.ax = 0x6000;  // DS:SI the name, ES:DI 128 bytes for the full one
    r.si = nearAddress(name);
    r.di = nearAddress(full);
    intcall(0x21, r);
    if (r.carry) return r.ax;
    uint16_t n = 0;
    while (full[n] != 0) ++n;
    if (n > 3 && full[n - 1] == '\\') full[n - 1] = 0;
    return 0;
}

uint16_t changeCurrentDirectory(const char* path) {
    Registers r{};
    r.ax = 0x3B00;
    r.dx = nearAddress(path);
    intcall(0x21, r);
    return r.carry ? r.ax : 0;
}

namespace {
// What 4B00h reads: the environment's segment (0: a copy of ours), then
// far pointers to the command tail and the two file control blocks.
struct [[gnu::packed]] ExecBlock {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};
ExecBlock execBlock;
uint8_t childTail[128];  // its length, a blank, the text, CR
uint8_t blankFcb[37];
}  // namespace

uint16_t runProgram(const char* name, const uint8_t* tail, uint8_t length, uint16_t& how) {
    how = 0;
    if (length > 125) length = 125;
    childTail[0] = length == 0 ? 0 : static_cast<uint8_t>(length + 1);
    childTail[1] = ' ';
    for (uint8_t i = 0; i < length; ++i) childTail[2 + i] = tail[i];
    childTail[length == 0 ? 1 : 2 + length] = '\r';
    uint16_t segment = programSegment();
    execBlock = ExecBlock{0, nearAddress(childTail), segment, nearAddress(blankFcb), segment,
                          nearAddress(blankFcb), segment};
    Registers r{};
    r.ax = 0x4B00;
    r.dx = nearAddress(name);
    r.bx = nearAddress(&execBlock);  // ES:BX, ES being our segment
    intcall(0x21, r);
    if (r.carry) return r.ax;
    r = Registers{};
    r.ax = 0x4D00;
    intcall(0x21, r);
    how = r.ax;
    return 0;
}

uint16_t ownProgramPath(char* path, uint16_t size) {
    path[0] = 0;
    uint16_t segment = farRead16(programSegment(), 0x2C);
    if (segment == 0 || size == 0) return 0;
    // Past the "NAME=value" texts and the 0 after the last: a word (the
    // count of strings that follow, which DOS sets to 1) and the path. An
    // empty environment is a 0 alone, or (the FreeDOS kernel's for INSTALL
    // programs) bytes up to the first two 0s.
    uint16_t offset = 0;
    while (offset < 0x7FF0 && farRead16(segment, offset) != 0) ++offset;
    offset = static_cast<uint16_t>(offset + 2);
    if (farRead16(segment, offset) != 1) {
        if (farRead8(segment, 0) != 0 || farRead16(segment, 1) != 1) return 0;
        offset = 1;
    }
    offset = static_cast<uint16_t>(offset + 2);
    uint16_t n = 0;
    while (n < size - 1) {
        uint8_t c = farRead8(segment, static_cast<uint16_t>(offset + n));
        if (c == 0) break;
        path[n++] = static_cast<char>(c);
    }
    path[n] = 0;
    return n;
}

void writeThroughBios(TextView text) {
    for (uint16_t i = 0; i < text.length; ++i) {
        Registers r{};
        r.ax = static_cast<uint16_t>(0x0E00 | text.data[i]);
        r.bx = 0x0007;  // page 0, grey for a graphics mode
        intcall(0x10, r);
    }
}

uint8_t biosCursorColumn() {
    Registers r{};
    r.ax = 0x0300;
    r.bx = 0;
    intcall(0x10, r);
    return r.dl();
}

void holdMachine() {
    constexpr uint16_t bios = 0x0040;
    for (;;) {
        // The keyboard buffer emptied (its head set to its tail): a key
        // typed now is simply gone, and a full buffer never beeps.
        farWrite16(bios, 0x1A, farRead16(bios, 0x1C));
        waitForInterrupt();
    }
}
