// The keys of the Linux terminal: standard input read and decoded into
// the keys of a PC (keydecode.h), a lone Esc told from the start of a
// sequence by a pause of 50 ms. The lock's keyboard and the setup tool's
// password entry read through here.
#pragma once
#include <stdint.h>

#include "src/platform/console_port.h"
#include "src/platform/host/terminal_modes.h"

// Starts reading: nothing queued, the decoder in its starting state.
// lineFeedIsEnter: LF is Enter (input from a file or pipe). The typed-ahead
// bytes (terminal_modes.h) are the first read, an Enter among them given
// back as the CR it was.
void startTerminalKeys(bool lineFeedIsEnter, TypedAhead typedAhead);

// The next key (a character code in code page 437, or 0 followed by the
// scan code in the next call), waiting as long as it takes; `beforeWait`
// (unless nullptr) runs before each wait for input. KeyRead::InputEnded
// once standard input ended or failed and no key is left.
KeyRead readTerminalKey(uint8_t& key, void (*beforeWait)());

// The keys read and not taken, and the decoder's state, overwritten, so
// that no key stays in memory.
void wipeTerminalKeys();

// When standard input is a terminal: every key typed so far and not taken
// is thrown away (those the terminal holds, those read and queued, a
// sequence begun, the typed-ahead ones), as keys typed while the lock could
// not be seen. Keys from a file or pipe stay. Cannot fail.
void dropTypedKeys();
