// PRSBENCH.COM, a benchmark helper: what a present costs when only the
// cells that changed go to video memory (the console's way) against a
// copy of all 4000 bytes each time. PRSBENCH COUNT writes PRESENT.TXT with
// BIOS tick counts, one a line: COUNT presents after a one-character
// change, the changed cells only, then whole copies; COUNT presents after
// a change of every cell, changed cells only, then whole copies. The two
// ways take turns in rounds of a tenth of COUNT each, so that both meet
// the same speed of an emulator that runs as fast as its host lets it.
#include "src/platform/console.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/number_report.h"

namespace {

uint32_t ticks() { return farRead32(0x40, 0x6C); }

// A present that copies every cell, and sets the cursor like the console.
void presentWhole() {
    farCopyWordsOut(0xB800, 0, screenCells(), 80 * 25);
    Registers r{};
    r.ax = 0x0200;
    r.dx = static_cast<uint16_t>(((cursorRow() - 1) << 8) | (cursorColumn() - 1));
    intcall(0x10, r);
}

void oneCharacter(uint32_t i) {
    moveCursor(static_cast<int>(1 + i % 80), static_cast<int>(1 + (i / 80) % 25));
    writeChar(static_cast<uint8_t>('a' + i % 26));
}

void everyCell(uint32_t i) {
    setBackground(static_cast<uint8_t>(i % 8));
    clearScreen();
}

constexpr uint32_t rounds = 10;

// COUNT presents after `change`, each way in turn a round at a time; the
// ticks each way took, summed over the rounds.
void timeBothWays(uint32_t count, void (*change)(uint32_t), uint32_t& changedOnly, uint32_t& whole) {
    changedOnly = whole = 0;
    uint32_t done = 0;
    for (uint32_t round = 0; round < rounds; ++round) {
        uint32_t end = count * (round + 1) / rounds;
        uint32_t start = ticks();
        for (uint32_t i = done; i < end; ++i) {
            change(i);
            presentScreen();
        }
        changedOnly += ticks() - start;
        start = ticks();
        for (uint32_t i = done; i < end; ++i) {
            change(i);
            presentWhole();
        }
        whole += ticks() - start;
        done = end;
    }
}
}  // namespace

extern "C" [[noreturn]] void comMain() {
    uint32_t count = commandNumber(0);
    consoleStart(stopForWantOfKeys);
    clearScreen();
    presentScreen();
    uint32_t changedOnly, whole;
    timeBothWays(count, oneCharacter, changedOnly, whole);
    reportNumber(changedOnly);
    reportNumber(whole);
    timeBothWays(count, everyCell, changedOnly, whole);
    reportNumber(changedOnly);
    reportNumber(whole);
    setBackground(0);
    clearScreen();
    writeReportAndExit("PRESENT.TXT");
}
