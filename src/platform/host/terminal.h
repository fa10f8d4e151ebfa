// The Linux terminal behind the host's console and system services: what
// the clock, the delay and the end of a run need of it (terminal.cpp).
#pragma once
#include "src/base/types.h"

// Before every wait: takes care of what happened to the terminal meanwhile.
// A resize redraws the whole screen (and while the terminal is smaller than
// 80x25 shows a message instead and waits until it is large enough); after
// the program was stopped and continued, the terminal's modes are set
// again. Cannot fail.
void terminalCheck();

// The end of a run, after the last frame: the terminal set back as it was
// found (normal screen, cursor visible, attributes reset, modes), then the
// last words on the normal screen: the run-time error report, when there is
// one, as a line on standard error; otherwise the message of a run that
// never cleared the screen (the installation check's) as plain lines on
// standard output. Cannot fail.
void terminalFinish(uint8_t exitCode, TextView report);

// Writes everything to the file, as far as it lets it (waiting while a
// non-blocking one is full); safe in a signal handler. False when the file
// fails (a terminal that is gone). The setup tool writes through it too.
bool writeAll(int fd, const char* data, size_t length);

// Sets the terminal back as it was found, with the keys not read thrown
// away. Idempotent, safe in a signal handler; does nothing when the
// console never took the terminal.
void terminalRestore();

// Whether a signal left to its default ends the program and may be caught:
// every one but SIGKILL and SIGSTOP, the real-time ones included (from
// SIGRTMIN, past the two the C library keeps for itself); not those that
// are ignored or stop the program by default.
bool signalEndsProgram(int signalNumber);

// Sets `handler`, reset to the default on entry (so that raising the signal
// again ends the program), for every signal that signalEndsProgram names,
// except those the program was started with ignored. Cannot fail.
void catchEndingSignals(void (*handler)(int));
