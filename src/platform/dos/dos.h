// What the pieces of the DOS platform share among themselves.
#pragma once
#include <stdint.h>

// Exit status when keys are read from redirected standard input and the
// file has no more: no key can ever come, so the run ends.
constexpr uint8_t keysExhaustedStatus = 254;

// Puts back what the platform changed for the run (DOS break checking);
// called on the way out.
void restoreMachineState();

// The segment of the text screen in the video mode the BIOS has set now:
// B000h in monochrome text mode 7, B800h otherwise. Cannot fail.
uint16_t textScreenSegment();
