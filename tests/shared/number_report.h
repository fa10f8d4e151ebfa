// The numbers of the DOS test programs: those of their command tail, and
// their report file, one number a line.
#pragma once
#include <stdint.h>

// The number `index` (from 0) of the command tail, numbers being runs of
// decimal digits; 0 when there are fewer.
uint32_t commandNumber(int index);

// Adds n and a line end to the report (room for 9 numbers of 10 digits).
void reportNumber(uint32_t n);
// Writes the report to the file `name` and ends the program with 0; a
// failed file operation ends it with the error.
[[noreturn]] void writeReportAndExit(const char* name);
