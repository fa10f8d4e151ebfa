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
// one, as a line on standard error; otherwise, when the last frame was of
// a screen never cleared (the installation check's message), its lines as
// plain text on standard output. Cannot fail.
void terminalFinish(TextView report);
