// conseq-sim, a host test helper: runs the console sequence on the
// simulated machine and writes its cell store as the DOS screen would hold
// it (80x25 cells, character then attribute) and the cursor (column, row,
// 0-based): 4002 bytes, to the file named by its argument.
#include <cstdio>

#include "src/platform/console.h"
#include "tests/sim_runner/simulated_run.h"
#include "tests/shared/console_sequence.h"
#include "src/platform/system.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: conseq-sim FILE\n");
        return 2;
    }
    sim::reset();
    consoleStart(stopForWantOfKeys);
    runConsoleSequence();
    presentScreen();
    unsigned char bytes[4002];
    const uint16_t* cells = screenCells();
    for (int i = 0; i < 80 * 25; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(cells[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(cells[i] >> 8);
    }
    bytes[4000] = static_cast<unsigned char>(cursorColumn() - 1);
    bytes[4001] = static_cast<unsigned char>(cursorRow() - 1);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
