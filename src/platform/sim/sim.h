// The test double of the platform: the screen the console starts from,
// scripted keys, a virtual clock that advances as the system
// polls it, and an end of the run that the test observes. Files are real
// files in the current directory (the tests run in a scratch directory).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace sim {

// How a run ended.
enum class Ending { Exit, ColdRestart, KeysExhausted };

struct ProgramEnded {
    Ending ending;
    int code;
    bool granted = false;  // an Exit that told its starter access was granted
};

// What the system did; the observer sees each as it happens.
enum class Event { KeyRead, Delay, ClockRead, Beep };

// A fresh virtual machine: blank screen in light grey on black, cursor at
// (1,1), no keys, clock at 1996-06-05 08:05:00.00.
void resetMachine();

// Sets the virtual clock; the day of the week follows from the date.
void setClock(int year, int month, int day, int hour, int minute, int second, int hundredths = 0);
// Milliseconds of virtual time since the last setClock.
uint64_t elapsedMs();

// Keys for readKey, in order. Bytes are code page 437 character codes;
// an extended key is a 0 followed by its scan code.
void pushKeys(const std::string& bytes);
void pushKey(uint8_t key);
size_t keysLeft();

// Called on every event, with the key, the delay in ms, or 0.
void setObserver(std::function<void(Event, uint32_t)> observer);

// The initial screen contents (before consoleStart): each cell = char | attr << 8.
void setInitialScreen(const uint16_t* cells, int column0, int row0);

int beeps();
uint64_t totalDelayMs();

// Runs any piece of system code until it returns or the program ends.
// Returns true when it returned; otherwise `ended` tells how it ended.
bool runUntilEnd(const std::function<void()>& body, ProgramEnded& ended);

}  // namespace sim
