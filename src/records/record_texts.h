// What the audit log, the attempt journal and the review share: the
// program-wide clock reading and line buffer, and the pieces their texts are
// built from.
#pragma once
#include "src/base/types.h"

struct TextFile;

namespace records {

// The clock reading of the last journal entry or of the review header.
extern TimeStamp timeStamp;
// The audit log's own clock reading, so that an entry written between the
// review's reading and its header leaves that reading alone.
extern TimeStamp logTime;
// The journal line the review read last (at most 70 characters).
extern ShortString<70> lineBuffer;

// The attempt journal's file name.
extern const char journalName[];

// One line of a text file or of the screen, built before it is written.
typedef ShortString<255> Line;

// The first n of 80 spaces.
TextView spaces(uint8_t n);

// Date first, then time.
void readClock(TimeStamp& t);

// Decimal, no leading zeros.
void appendNumber(Line& line, uint16_t n);
// Two digits with a leading zero (minutes).
void appendTwoDigits(Line& line, uint16_t n);
// Two characters, a space before a single digit (the journal's hour).
void appendPaddedHour(Line& line, uint16_t n);
// count times the character c.
void appendRepeated(Line& line, uint8_t c, uint8_t count);

// "<day>.<month>.<year>", all without leading zeros.
void appendDate(Line& line, const TimeStamp& t);

// One entry appended to the audit log or the journal as a whole. The file is
// opened for appending, or created empty when there is none; a failed
// write or close takes back what the entry had written, so that the file is
// as it was before the entry (no torn line for the next entry to be glued
// to), and then stops the run with the error. A failed creation or opening
// stops the run at once: nothing of the entry was written.
void openEntry(TextFile& file, const char* name);
void putEntry(TextFile& file, TextView text);
void putEntryLine(TextFile& file, TextView text);
void closeEntry(TextFile& file);

}  // namespace records
