// Output of the Linux programs: whole writes to a file, and code page 437
// text as the UTF-8 a terminal shows.
#pragma once
#include <stddef.h>

#include "src/base/types.h"

// Writes everything to the file, as far as it lets it (waiting while a
// non-blocking one is full); safe in a signal handler. False when the file
// fails (a terminal that is gone).
bool writeAll(int fd, const char* data, size_t length);

// The glyphs a PC shows for these code page 437 bytes, control codes
// included, as UTF-8 into `out` (room for 3 bytes each). Returns the bytes
// written.
size_t glyphsAsUtf8(const uint8_t* bytes, size_t count, char* out);

// Code page 437 text for a person, as UTF-8 on the file: a CR LF line end
// becomes LF (every CR is dropped), LF and Tab stay as they are, every
// other byte is its glyph. Cannot fail; a file that fails gets what it
// took.
void writeText(int fd, TextView text);
