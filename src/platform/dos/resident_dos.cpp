// The resident part of the lock of the running PC: what residentRun does
// around the lock, and the console and the ends of a run under it.
//
// Around the lock: the running program's PSP, DTA, Ctrl-C and critical-error
// handlers, break checking and extended error are saved and the lock's own
// set (INT 21h 50h/51h, 1Ah/2Fh, 25h, 33h, 59h/5D0Ah); the text screen (the
// first 4,000 bytes of text memory, where the lock draws), the cursor, its
// shape, the video mode and page saved, and the BIOS's keyboard buffer
// (the keys typed before the lock, for the program). Afterwards all of it
// is put back as it was.
//
// The lock draws in 80x25 text. A text screen of another size is switched
// to 80x25 without clearing the text memory (mode number with bit 7) and
// back the same way, the ROM font of its height loaded again; a graphics
// mode is switched to text and set back, and the program may have to
// redraw its picture.
#include "src/platform/console_port.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/dos/resident.h"
#include "src/platform/monochrome.h"
#include "src/platform/system_port.h"

extern "C" {
// resident_hooks.S
extern uint8_t residentState;
extern uint16_t residentHeld09[2];
extern uint16_t residentHeld1B[2];
int residentMark() __attribute__((returns_twice));
[[noreturn]] void residentResume();
void residentRun();
}

ResidentLockCalls residentCalls;

namespace {
constexpr uint16_t biosData = 0x0040;
constexpr uint8_t monochromeMode = 7;
constexpr uint16_t cellCount = 80 * 25;

// --- the running program's DOS state ------------------------------------------------

struct DosState {
    uint16_t psp;
    uint16_t dtaSegment, dtaOffset;
    uint16_t breakVector[2], criticalVector[2];  // INT 23h, 24h: segment, offset
    uint8_t breakChecking;
};
DosState program;

// DOS's parameter list for 5D0Ah, filled from 59h: AX to ES, a reserved
// word, the computer and the PSP (0: this one).
uint16_t errorList[11];

void takeDosState() {
    Registers r{};
    r.ax = 0x5100;
    intcall(0x21, r);
    program.psp = r.bx;
    r = Registers{};
    r.ax = 0x5000;
    r.bx = programSegment();
    intcall(0x21, r);

    r = Registers{};
    r.ax = 0x2F00;
    program.dtaSegment = dosCallReturningSegment(r);
    program.dtaOffset = r.bx;
    r = Registers{};
    r.ax = 0x1A00;
    r.dx = 0x0080;  // our own PSP's
    intcall(0x21, r);

    r = Registers{};
    r.ax = 0x5900;
    errorList[7] = dosCallReturningSegment(r);
    errorList[0] = r.ax;
    errorList[1] = r.bx;
    errorList[2] = r.cx;
    errorList[3] = r.dx;
    errorList[5] = r.di;
    errorList[6] = programSegment();

    interruptVector(0x23, program.breakVector[0], program.breakVector[1]);
    interruptVector(0x24, program.criticalVector[0], program.criticalVector[1]);
    ignoreBreaksFromNowOn();
    installCriticalErrorHandler();
    program.breakChecking = setBreakChecking(0);
}

void giveBackDosState() {
    setBreakChecking(program.breakChecking);
    setInterruptVector(0x23, program.breakVector[0], program.breakVector[1]);
    setInterruptVector(0x24, program.criticalVector[0], program.criticalVector[1]);
    Registers r{};
    r.ax = 0x1A00;
    r.dx = program.dtaOffset;
    dosCallWithDataSegment(r, program.dtaSegment);
    r = Registers{};
    r.ax = 0x5D0A;
    r.dx = nearAddress(errorList);
    intcall(0x21, r);
    r = Registers{};
    r.ax = 0x5000;
    r.bx = program.psp;
    intcall(0x21, r);
}

// --- the running program's screen and keys -----------------------------------------------

struct Screen {
    uint8_t mode, columns, page, rows, points;
    bool text;
    bool modeChanged;
    uint16_t segment;
    uint16_t cursor;  // of the page shown: DH row, DL column
    uint16_t shape;
    uint8_t cursors[16 + 2];  // 40:50h, the cursors of eight pages and the shape
    uint8_t videoFlags;       // 40:87h
};
Screen screen;
uint16_t savedText[cellCount];
uint8_t savedKeys[36];  // 40:1Ah, the buffer's head and tail and its 16 keys
uint16_t lockSegment;   // the text memory the lock draws on
bool lockMonochrome;

void videoCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    intcall(0x10, r);
}

void copyBiosBytes(uint8_t* to, uint16_t offset, uint16_t count) { farCopyBytesIn(to, biosData, offset, count); }
void putBiosBytes(uint16_t offset, const uint8_t* from, uint16_t count) {
    farCopyWordsOut(biosData, offset, from, count / 2);
}

void takeScreen() {
    Registers r{};
    r.ax = 0x0F00;  // AL mode, AH columns, BH page
    intcall(0x10, r);
    screen.mode = static_cast<uint8_t>(r.al() & 0x7F);
    screen.columns = r.ah();
    screen.page = r.bh();
    uint8_t lastRow = farRead8(biosData, 0x84);
    screen.rows = lastRow == 0 ? 25 : static_cast<uint8_t>(lastRow + 1);
    screen.points = farRead8(biosData, 0x85);
    screen.text = screen.mode <= 3 || screen.mode == monochromeMode;
    screen.segment = screen.mode == monochromeMode ? 0xB000 : 0xB800;
    r = Registers{};
    r.ax = 0x0300;
    r.bx = static_cast<uint16_t>(screen.page << 8);
    intcall(0x10, r);
    screen.cursor = r.dx;
    screen.shape = r.cx;
    copyBiosBytes(screen.cursors, 0x50, sizeof screen.cursors);
    screen.videoFlags = farRead8(biosData, 0x87);
    if (screen.text) farCopyWordsIn(savedText, screen.segment, 0, cellCount);

    // The lock's 80x25 text screen, on page 0 (saved above).
    bool fits = screen.text && screen.columns == 80 && screen.rows == 25 && screen.mode >= 2;
    screen.modeChanged = !fits;
    if (!fits) videoCall(static_cast<uint16_t>(0x80 | (screen.mode == monochromeMode ? monochromeMode : 3)));
    else if (screen.page != 0) videoCall(0x0500);
    lockMonochrome = farRead8(biosData, 0x49) == monochromeMode;
    lockSegment = lockMonochrome ? 0xB000 : 0xB800;
    videoCall(0x0100, 0, lockMonochrome ? 0x0B0C : 0x0607);  // a cursor the prompt shows
}

void giveBackScreen() {
    if (screen.modeChanged) {
        videoCall(static_cast<uint16_t>(0x80 | screen.mode));
        if (screen.text && screen.rows != 25) {
            // The ROM font of the character height the program had.
            if (screen.points == 8) videoCall(0x1112);
            else if (screen.points == 14) videoCall(0x1111);
            else if (screen.points == 16) videoCall(0x1114);
        }
    }
    if (screen.text) farCopyWordsOut(screen.segment, 0, savedText, cellCount);
    putBiosBytes(0x50, screen.cursors, sizeof screen.cursors);
    farWrite16(biosData, 0x86, static_cast<uint16_t>(farRead8(biosData, 0x86) | screen.videoFlags << 8));
    videoCall(static_cast<uint16_t>(0x0500 | screen.page));
    videoCall(0x0100, 0, screen.shape);
    videoCall(0x0200, static_cast<uint16_t>(screen.page << 8), 0, screen.cursor);
}

// The keys typed before the lock stay for the program; the lock starts
// with an empty buffer.
void takeKeys() {
    copyBiosBytes(savedKeys, 0x1A, sizeof savedKeys);
    farWrite16(biosData, 0x1A, farRead16(biosData, 0x1C));
}

void giveBackKeys() {
    putBiosBytes(0x1A, savedKeys, sizeof savedKeys);
    setInterruptVector(0x09, residentHeld09[1], residentHeld09[0]);
    setInterruptVector(0x1B, residentHeld1B[1], residentHeld1B[0]);
}
}  // namespace

// The lock, from the moment the hooks chose to the unlock (resident_hooks.S
// calls it with interrupts enabled on the resident's stack).
extern "C" void residentRun() {
    takeDosState();
    takeKeys();
    takeScreen();
    residentCalls.begin();
    residentMark();  // a run-time error stop comes back here, and the lock goes on
    residentCalls.lock();
    giveBackScreen();
    giveBackDosState();
    giveBackKeys();
}

// --- the console of the lock ------------------------------------------------------------------

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    farCopyWordsIn(cells, lockSegment, 0, cellCount);
    Registers r{};
    r.ax = 0x0300;
    intcall(0x10, r);
    *column0 = r.dl();
    *row0 = r.dh();
}

void portPresent(const uint16_t* cells, int column0, int row0, bool changed, bool) {
    if (changed) {
        uint16_t row[80];
        for (uint16_t first = 0; first < cellCount; first = static_cast<uint16_t>(first + 80)) {
            for (uint16_t i = 0; i < 80; ++i) {
                uint16_t cell = cells[first + i];
                if (lockMonochrome)
                    cell = static_cast<uint16_t>((cell & 0x00FF) | monochromeAttribute(static_cast<uint8_t>(cell >> 8)) << 8);
                row[i] = cell;
            }
            farCopyWordsOut(lockSegment, static_cast<uint16_t>(first * 2), row, 80);
        }
    }
    videoCall(0x0200, 0, 0, static_cast<uint16_t>(row0 << 8 | column0));
}

uint16_t portTextIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute) {
    return textIntoCells(cells, text, length, attribute);
}

void portBeep() { videoCall(0x0E07); }

KeyRead portReadKey(uint8_t& key) {
    key = readKeyboardKey();
    return KeyRead::Key;
}

// The lock runs with the break ignored from its start (takeDosState).
void portDisableBreak() {}

// A run-time error stop: its report stays on the lock's screen, and the lock
// goes on (residentLock knows where); the PC never unlocks for want of a
// file.
void portExitProgram(uint8_t, RunEnd, TextView) { residentResume(); }

void portColdRestart() { residentResume(); }
