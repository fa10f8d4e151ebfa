// The screen wipe: rows blanked in pairs from the top and the bottom towards
// the middle, (1,24), (2,23) ... (12,13), the upper row of each pair first.
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/screen/screen.h"

void WipeScreen() {
    setBackground(colour::black);
    setForeground(colour::black);
    for (int k = 1; k <= 12; ++k) {
        // 80 spaces: the last one takes the cursor to the next row, the line
        // end one further; neither changes a cell.
        moveCursor(1, k);
        writeRepeated(' ', 80);
        writeLine();
        // 79 spaces: column 80 of the lower row keeps what it showed. Row 24
        // is the lowest one written, so the screen never scrolls.
        moveCursor(1, 25 - k);
        writeRepeated(' ', 79);
        writeLine();
        delay(k < 12 ? 70 : 200);
    }
}
