// What VSETUP.COM's entry (src/programs/vsetup_dos.cpp) hands to the
// configuration tool's DOS port.
#pragma once

// Copies the command tail and splits it into the tool's arguments; called
// once at the start, before any DOS call can reuse the tail's memory.
void keepSetupCommandTail();
