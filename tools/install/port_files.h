// What the installer's ports share: a whole file read, written and copied
// through the system's file services by a name they open (a DOS path on
// DOS, a Linux name in a folder tree), and the command line's arguments
// through the configuration tool's port.
#pragma once
#include "src/base/types.h"

uint16_t readWholeFile(const char* native, uint8_t* buffer, uint16_t room, uint16_t& length, bool& whole);
// Written and committed before the close.
uint16_t writeWholeFile(const char* native, TextView bytes);
// Copied through `block` (`room` bytes), piece by piece.
uint16_t copyWholeFile(const char* from, const char* to, uint8_t* block, uint16_t room);
