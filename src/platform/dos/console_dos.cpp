// The console on a PC: the 80x25 text screen in video memory (colour at
// B800:0000; a monochrome adapter's at B000:0000, its attributes mapped so
// that every text stays readable), the cursor through the video BIOS, keys
// through the keyboard BIOS (through DOS when standard input is a file).
#include "src/platform/console_port.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/monochrome.h"

namespace {
constexpr uint16_t colourSegment = 0xB800;
constexpr uint16_t monochromeSegment = 0xB000;
constexpr uint8_t monochromeMode = 7;
constexpr uint16_t biosDataSegment = 0x0040;
constexpr int cellCount = 80 * 25;

// What video memory holds, as far as this program has written it (in the
// colours of the cell store, before any mapping).
uint16_t shown[cellCount];

// The text screen chosen at the start.
uint16_t videoSegment = colourSegment;
bool monochrome;

// How standard input is read: from the keyboard (a device) or, redirected,
// from a file.
enum class KeySource : uint8_t { Unknown, Device, File };
KeySource keySource;

void setVideoMode(uint8_t mode) {
    Registers r{};
    r.ax = mode;  // AH 0: set the mode (the screen is cleared)
    intcall(0x10, r);
}

// Leaves the screen in 80x25 text: colour text (mode 2 or 3) and
// monochrome text (mode 7: a monochrome adapter or monitor) as they are;
// monochrome text of more rows set to mode 7 again; any other mode (40
// columns, 43 or 50 rows, graphics) replaced by 80x25 colour text. Then
// picks the text memory of the mode in use (an adapter that shows only
// monochrome text stays in mode 7 whatever it was asked).
void chooseTextMode() {
    Registers r{};
    r.ax = 0x0F00;  // current video mode: AL mode, AH columns, BH page
    intcall(0x10, r);
    uint8_t mode = static_cast<uint8_t>(r.ax & 0x7F);
    uint8_t columns = r.ah();
    uint8_t page = r.bh();
    // Rows - 1 as the EGA/VGA BIOS keeps it (0 on older adapters).
    uint8_t lastRow = farRead8(biosDataSegment, 0x84);
    bool rows25 = lastRow == 24 || lastRow == 0;
    bool text80x25 = (mode == 2 || mode == 3 || mode == monochromeMode) && columns == 80 && rows25;
    if (!text80x25) {
        setVideoMode(mode == monochromeMode ? monochromeMode : 3);
    } else if (page != 0) {
        r = Registers{};
        r.ax = 0x0500;  // show page 0, the one this program draws on
        intcall(0x10, r);
    }
    videoSegment = textScreenSegment();
    monochrome = videoSegment == monochromeSegment;
}

// Writes count cells of the store, from cell `first` on, to video memory.
void putCells(uint16_t first, const uint16_t* cells, uint16_t count) {
    if (!monochrome) {
        farCopyWordsOut(videoSegment, static_cast<uint16_t>(first * 2), cells, count);
        return;
    }
    uint16_t row[80];
    while (count > 0) {
        uint16_t n = count < 80 ? count : 80;
        for (uint16_t i = 0; i < n; ++i) {
            uint8_t attribute = monochromeAttribute(static_cast<uint8_t>(cells[i] >> 8));
            row[i] = static_cast<uint16_t>((cells[i] & 0x00FF) | attribute << 8);
        }
        farCopyWordsOut(videoSegment, static_cast<uint16_t>(first * 2), row, n);
        first = static_cast<uint16_t>(first + n);
        cells += n;
        count = static_cast<uint16_t>(count - n);
    }
}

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
    putCells(first, cells + first, count);
    farCopyWordsOut(programSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(shown + first)),
                    cells + first, count);
}
}  // namespace

uint16_t textScreenSegment() {
    return farRead8(biosDataSegment, 0x49) == monochromeMode ? monochromeSegment : colourSegment;
}

void portConsoleStart(uint16_t* cells, int* column0, int* row0) {
    chooseTextMode();
    Registers r{};
    r.ax = 0x1003;  // attribute bit 7 blinks (rather than a bright background)
    r.bx = 0x0001;
    intcall(0x10, r);

    farCopyWordsIn(cells, videoSegment, 0, cellCount);
    for (int i = 0; i < cellCount; ++i) shown[i] = cells[i];

    r = Registers{};
    r.ax = 0x0300;  // cursor of page 0: DH row, DL column
    r.bx = 0;
    intcall(0x10, r);
    *column0 = r.dl();
    *row0 = r.dh();
}

void portPresent(const uint16_t* cells, int column0, int row0, bool changed, bool) {
    if (changed) copyChangedCells(cells);
    setCursor(column0, row0);
}

uint16_t portTextIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute) {
    return textIntoCells(cells, text, length, attribute);
}

void portBeep() {
    Registers r{};
    r.ax = 0x0E07;  // teletype output of the bell: the BIOS beeps, draws nothing
    r.bx = 0;
    intcall(0x10, r);
}

KeyRead portReadKey(uint8_t& key) {
    if (keySource == KeySource::Unknown) {
        uint16_t info;
        keySource = (standardInputInformation(info) && (info & 0x80) == 0) ? KeySource::File : KeySource::Device;
    }
    if (keySource == KeySource::File) {
        // Redirected input: one byte of the file, or none left.
        return readStandardInputByte(key) ? KeyRead::Key : KeyRead::KeysRanOut;
    }
    key = readKeyboardKey();
    return KeyRead::Key;
}

