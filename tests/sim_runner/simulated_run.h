// The tests' side of the simulated machine: a fresh start of the machine
// and of the system's state, the screen as the console holds it, and the
// whole program run on the machine until it ends.
#pragma once
#include <cstdint>
#include <string>

#include "src/platform/sim/sim.h"

namespace sim {

// A fresh virtual machine (resetMachine) and the random generator reset.
void reset();

// The screen as the system drew it.
uint8_t charAt(int column, int row);
uint8_t attrAt(int column, int row);
// Row as CP437 bytes (80 of them).
std::string rowBytes(int row);
// Row as UTF-8 for readable failures; character 0 shows as a space.
std::string rowText(int row);
// The whole screen as 25 UTF-8 lines.
std::string screenText();

// Runs the whole program (main flow) and reports how it ended.
ProgramEnded runProgram();

}  // namespace sim
