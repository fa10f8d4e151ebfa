// terminal-replay: screens drawn with the terminal renderer of the Linux
// program, for tests/e2e/test_host_screen.py. Standard input holds screens
// one after another, each 4002 bytes: the 80x25 cells (character, then
// attribute, as in video memory) and the cursor (column, row, 0-based).
// Each is presented as the lock presents its screen, and a NUL byte, which
// the renderer never writes, follows what was written for it.
#include <errno.h>
#include <unistd.h>

#include "src/platform/console_port.h"

namespace {

constexpr int cellCount = 80 * 25;

bool readScreen(uint8_t* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(STDIN_FILENO, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main() {
    uint16_t cells[cellCount];
    int column, row;
    portConsoleStart(cells, &column, &row);
    uint8_t screen[cellCount * 2 + 2];
    while (readScreen(screen, sizeof screen)) {
        for (int i = 0; i < cellCount; ++i) cells[i] = static_cast<uint16_t>(screen[2 * i] | screen[2 * i + 1] << 8);
        portPresent(cells, screen[cellCount * 2], screen[cellCount * 2 + 1], true, true);
        static const char end = 0;
        if (write(STDOUT_FILENO, &end, 1) != 1) return 1;
    }
    return 0;
}
