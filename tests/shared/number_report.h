// The report file of the DOS test programs: numbers, one a line.
#pragma once
#include <stdint.h>

// Adds n and a line end to the report (room for 9 numbers of 10 digits).
void reportNumber(uint32_t n);
// Writes the report to the file `name` and ends the program with 0; a
// failed file operation ends it with the error.
[[noreturn]] void writeReportAndExit(const char* name);
