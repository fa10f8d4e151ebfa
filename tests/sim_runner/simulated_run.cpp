// The tests' side of the simulated machine (see simulated_run.h).
#include "tests/sim_runner/simulated_run.h"

#include "src/control/main_flow.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace sim {

void reset() {
    resetMachine();
    resetRandom();
}

// Cells lie row by row, 80 to a row, and positions count from 1: column 11 of row 4 is cell 3 * 80
// + 10 = 250. Nothing here checks the range.
uint8_t charAt(int column, int row) { return screenCells()[(row - 1) * 80 + column - 1] & 0xFF; }
uint8_t attrAt(int column, int row) { return screenCells()[(row - 1) * 80 + column - 1] >> 8; }

std::string rowBytes(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s.push_back(static_cast<char>(charAt(c, row)));
    return s;
}

std::string rowText(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) {
        uint8_t bytes[3];
        uint8_t n = cp437::toUtf8(cp437::glyphOf(charAt(c, row)), bytes);
        // Only the n bytes of this glyph are added, so a row is 80 glyphs but may be more than 80
        // bytes.
        s.append(reinterpret_cast<const char*>(bytes), n);
    }
    return s;
}

std::string screenText() {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += rowText(r) + "\n";
    return s;
}

ProgramEnded runProgram() {
    // The result comes back through this variable.
    ProgramEnded ended{Ending::Exit, -1};
    runUntilEnd([] { vestrikMain(); }, ended);
    return ended;
}

}  // namespace sim
