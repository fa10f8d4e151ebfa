// The program proper: the start-up sequence from the break key to one of the
// two endings (granted: exit code 0; denied: cold restart).
#pragma once

[[noreturn]] void vestrikMain();

// Zero and empty every program-wide variable of the system.
void clearProgramState();
