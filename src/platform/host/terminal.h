// The Linux terminal behind the host's console and system services: what
// the clock, the delay and the end of a run need of it (terminal.cpp).
#pragma once
#include <stdint.h>

// Before every wait: takes care of what happened to the terminal meanwhile.
// A resize redraws the whole screen (and while the terminal is smaller than
// 80x25 shows a message instead and waits until it is large enough); after
// the program was stopped and continued, the terminal's modes are set
// again. Cannot fail.
void terminalCheck();

// The end of a run: the last frame drawn (without waiting for a terminal too
// small), the terminal set back as it was found (normal screen, cursor
// visible, attributes reset, modes), then the last words on the normal
// screen: the message of a run that never cleared the screen as plain lines
// on standard output, and after a run-time error stop (exitCode neither 0
// nor 250) its report line on standard error. Cannot fail.
void terminalFinish(uint8_t exitCode);

// Sets the terminal back as it was found. Idempotent, safe in a signal
// handler; does nothing when the console never took the terminal.
void terminalRestore();
