// What VSETUP.COM's entry (src/programs/vsetup_dos.cpp) hands to the
// configuration tool's DOS port.
#pragma once

// Copies the command tail and splits it into the tool's arguments; called
// once at the start, before any DOS call can reuse the tail's memory.
void keepSetupCommandTail();
// Takes the break keys for the run, before any DOS call: Ctrl-C and
// Ctrl-Break are keys like others until setupExit puts DOS break checking,
// INT 23h and INT 1Bh back as they were. Cannot fail.
void takeBreakKeys();
