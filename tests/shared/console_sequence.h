// A fixed sequence of console operations that touches every rule of the
// console: wrap after column 80, scroll at row 25, CR, LF, BS, BEL, every
// other code drawn, colours with blink, cursor moves off the screen,
// writeLine at row 25. The same code runs on the simulated machine (a unit
// test knows the screen it must give) and on DOS (CONSEQ.COM), where the
// video memory it leaves is compared with the sim's cell store.
#pragma once

void runConsoleSequence();

// The cursor position that the sequence leaves (1-based).
constexpr int consoleSequenceEndColumn = 5;
constexpr int consoleSequenceEndRow = 25;
