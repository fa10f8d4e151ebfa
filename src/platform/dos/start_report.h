// The word between the start program of the boot (VSTART.COM) and the lock.
//
// A lock that merely ends with exit code 0 proves nothing: a damaged
// VESTRIK.COM that runs into zeros ends that way too. So the start program
// keeps a report in its own memory and hands the lock one word in the
// command tail (the lock's only argument besides its help):
//
//     @VSTART:SSSS:OOOO:TTTTTTTT
//
// the report's far address (segment and offset) and a one-time token, in
// upper-case hexadecimal. The report starts with that token; the lock
// believes the word only when it finds it there. At its end the lock writes
// into the report how its run ended and the answer, the token inverted,
// which no program that does not know the word can give.
#pragma once
#include "src/base/types.h"
#include "src/platform/system_port.h"

struct StartReport {
    uint32_t token;
    uint32_t answer;  // ~token once the lock wrote its end
    uint8_t end;      // a RunEnd, 0 while the lock has said nothing
    uint8_t code;     // its exit code
};

constexpr uint8_t startWordLength = 26;

// The start program: the word for the report at `report` (of our own
// segment) with `token`, into `word` (startWordLength bytes, no NUL).
void makeStartWord(const StartReport& report, uint32_t token, uint8_t* word);
// What the lock wrote: true, with its end and exit code, only when the
// report holds the answer to its token.
bool lockAnswered(const StartReport& report, RunEnd& end, uint8_t& code);

// The lock: takes a word of its command tail for the start program's; true
// when it is one and the report it names holds its token. From then on
// every end of the run through portExitProgram is written into the report.
bool acceptStartWord(TextView word);
// Writes the end into the report the accepted word named; nothing without
// one. Cannot fail.
void reportRunEnd(RunEnd end, uint8_t code);
