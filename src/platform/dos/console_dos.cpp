// The console on a PC: the 80x25 colour text screen in video memory at
// B800:0000, the cursor through the video BIOS, keys through DOS.
#include "src/platform/console_port.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"

namespace {
constexpr uint16_t videoSegment = 0xB800;
constexpr uint16_t biosDataSegment = 0x0040;
constexpr int cellCount = 80 * 25;

// What video memory holds, as far as this program has written it.
uint16_t shown[cellCount];

// How standard input is read: from the keyboard (a device) or, redirected,
// from a file.
enum class KeySource : uint8_t { Unknown, Device, File };
KeySource keySource;

// DOS break checking as it was before the run, to be put back at the end.
bool breakCheckingChanged;
uint8_t breakCheckingBefore;

void setCursor(int column0, int row0) {
    Registers r{};
    r.ax = 0x0200;
    r.bx = 0;  // page 0
    r.dx = static_cast<uint16_t>((row0 << 8) | column0);
    intcall(0x10, r);
}

// Copies the span from the first to the last changed cell to video memory
// (two string compares find it; a present after a few changes writes only
// a few words, and video memory is the slow side of the copy).
void copyChangedCells(const uint16_t* cells) {
    uint16_t first = firstDifferentWord(cells, shown, cellCount);
    if (first == cellCount) return;
    uint16_t last = static_cast<uint16_t>(first + lastDifferentWord(cells + first, shown + first,
                                                                    static_cast<uint16_t>(cellCount - first)));
    uint16_t count = static_cast<uint16_t>(last - first + 1);
    farCopyWordsOut(videoSegment, static_cast<uint16_t>(first * 2), cells + first, count);
    farCopyWordsOut(programSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shown + first)),
                    cells + first, count);
}
}  // namespace

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    Registers r{};
    r.ax = 0x0F00;  // current video mode: AL mode, AH columns, BH page
    intcall(0x10, r);
    uint8_t mode = static_cast<uint8_t>(r.ax & 0x7F);
    uint8_t columns = static_cast<uint8_t>(r.ax >> 8);
    uint8_t page = static_cast<uint8_t>(r.bx >> 8);
    // Rows - 1 as the EGA/VGA BIOS keeps it (0 on older adapters).
    uint8_t lastRow = farRead8(biosDataSegment, 0x84);
    bool colourText80x25 = (mode == 2 || mode == 3) && columns == 80 && (lastRow == 24 || lastRow == 0);
    if (!colourText80x25) {
        r = Registers{};
        r.ax = 0x0003;  // 80x25 colour text; the screen is cleared
        intcall(0x10, r);
    } else if (page != 0) {
        r = Registers{};
        r.ax = 0x0500;  // show page 0, the one this program draws on
        intcall(0x10, r);
    }
    r = Registers{};
    r.ax = 0x1003;  // attribute bit 7 blinks (rather than a bright background)
    r.bx = 0x0001;
    intcall(0x10, r);

    farCopyWordsIn(cells, videoSegment, 0, cellCount);
    for (int i = 0; i < cellCount; ++i) shown[i] = cells[i];

    r = Registers{};
    r.ax = 0x0300;  // cursor of page 0: DH row, DL column
    r.bx = 0;
    intcall(0x10, r);
    *column0 = r.dx & 0xFF;
    *row0 = r.dx >> 8;
}

void portPresent(const uint16_t* cells, int column0, int row0, bool changed) {
    if (changed) copyChangedCells(cells);
    setCursor(column0, row0);
}

void portBeep() {
    Registers r{};
    r.ax = 0x0E07;  // teletype output of the bell: the BIOS beeps, draws nothing
    r.bx = 0;
    intcall(0x10, r);
}

uint8_t portReadKey() {
    if (keySource == KeySource::Unknown) {
        Registers r{};
        r.ax = 0x4400;  // device information of handle 0
        r.bx = 0;
        intcall(0x21, r);
        keySource = (!r.carry && (r.dx & 0x80) == 0) ? KeySource::File : KeySource::Device;
    }
    if (keySource == KeySource::File) {
        // Redirected input: one byte of the file. When it has none left no
        // key can ever come, and the run ends.
        uint8_t key = 0;
        Registers r{};
        r.ax = 0x3F00;
        r.bx = 0;
        r.cx = 1;
        r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&key));
        intcall(0x21, r);
        if (r.carry || r.ax == 0) exitProgram(keysExhaustedStatus);
        return key;
    }
    // Character input without echo and without a break check; DOS gives
    // an extended key as 0 and then its scan code.
    Registers r{};
    r.ax = 0x0700;
    intcall(0x21, r);
    return static_cast<uint8_t>(r.ax & 0xFF);
}

void portDisableBreak() {
    Registers r{};
    r.ax = 0x3300;  // DL: break checking on (1) or off (0)
    intcall(0x21, r);
    breakCheckingBefore = static_cast<uint8_t>(r.dx & 0xFF);
    breakCheckingChanged = true;
    r = Registers{};
    r.ax = 0x3301;  // break checking off
    r.dx = 0;
    intcall(0x21, r);
    r = Registers{};
    r.ax = 0x2523;  // INT 23h: ignore the break (DOS restores it when we end)
    r.dx = breakIgnoringHandler();
    intcall(0x21, r);
    installCriticalErrorHandler();
}

void restoreMachineState() {
    if (!breakCheckingChanged) return;
    Registers r{};
    r.ax = 0x3301;
    r.dx = breakCheckingBefore;
    intcall(0x21, r);
    breakCheckingChanged = false;
}
