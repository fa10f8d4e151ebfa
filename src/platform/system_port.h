// What each platform supplies to the common clock, delay and end of a run
// (common/clock_and_end.cpp), which presents the screen before each of
// them. Only platform code includes this.
#pragma once
#include "src/base/types.h"

// Date fields of t (year, month, day, dayOfWeek). Cannot fail.
void portReadDate(TimeStamp& t);
// Time fields of t (hour, minute, second, hundredths). Cannot fail.
void portReadTime(TimeStamp& t);
// Waits ms (at least 1) milliseconds; keys typed meanwhile stay queued.
void portDelay(uint16_t ms);
// Waits, reading no keys, until the clock may show another second than in
// the reading `now`: the next full second, the next timer tick, or not at
// all. Cannot fail; a return too early only costs another reading.
void portAwaitClockChange(const TimeStamp& now);

// How a run that returns to the operating system ended: with access
// granted, with a run-time error stop, or otherwise (the installation check,
// the keys of a file run out). A program that started the lock and waits
// for its word (the DOS start program) is told which.
enum class RunEnd : uint8_t { stopped = 1, granted = 2, runtimeError = 3 };

// Ends the program with the exit code. `report` is the run-time error
// report, as the screen shows it, or empty for any other end: a platform
// whose screen goes with the program repeats it where it stays readable.
[[noreturn]] void portExitProgram(uint8_t code, RunEnd end, TextView report);
// The machine restarts from its firmware (host: exit status 250).
[[noreturn]] void portColdRestart();
