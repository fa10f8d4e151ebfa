// What each platform supplies to the portable console in console.cpp: the
// real screen, the keyboard and the bell. Only platform code includes this.
#pragma once
#include "src/base/types.h"

// Called once by consoleStart. Fills the 80x25 cell store with what the
// screen shows now (or blanks), and gives the cursor (0-based) and the
// attribute under it. Switches any mode but 80x25 text (40 columns, more
// rows, graphics) to 80x25 colour text; monochrome text (mode 7) stays.
void portConsoleStart(uint16_t* cells, int* column0, int* row0);

// Makes the cells and the cursor (0-based) visible. `changed` is false when
// only the cursor may have moved; `cleared` is true once the program has
// cleared the screen, so that it shows only what the program drew (a
// platform whose screen goes with the program repeats one never cleared,
// the installation check's message, where it stays readable).
void portPresent(const uint16_t* cells, int column0, int row0, bool changed, bool cleared);

// The bell.
void portBeep();

// Puts the bytes of `text` into `cells`, each with `attribute` (a cell is
// the character in its low byte and the attribute in its high one), up to
// the first byte below 14 or the end of the text: how many it put. The
// drawing of every text goes through here, so a platform may make it fast.
uint16_t portTextIntoCells(uint16_t* cells, const uint8_t* text, uint16_t length, uint8_t attribute);

// What a key read brought.
enum class KeyRead : uint8_t {
    Key,         // a key, in `key`
    KeysRanOut,  // the keys come from a file and it has no more (DOS: redirected standard input)
    InputEnded,  // the terminal's input ended or failed: no key can come
};

// Blocking key read without echo: one byte, extended keys as 0 + scan code.
KeyRead portReadKey(uint8_t& key);

// Turns off the break key for the rest of the run.
void portDisableBreak();
