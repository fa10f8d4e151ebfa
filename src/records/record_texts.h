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

// One line of a text file or of the screen, built before it is written.
typedef ShortString<255> Line;

// The first n of 80 spaces.
TextView spaces(uint8_t n);

// The German weekday names, by day of week from 0 = Sunday.
TextView weekdayName(uint16_t dayOfWeek);

// count times the character c.
void appendRepeated(Line& line, uint8_t c, uint8_t count);

// How the hour of a date and time is written: a plain number (the audit log,
// the review header) or two characters with a space before a single digit
// (the attempt journal).
enum class HourForm : uint8_t { plain, padded };

// "<weekday> der <d>.<m>.<yyyy><between><h>:<mm> Uhr": day, month and year
// without leading zeros, the minute with two digits.
void appendDateTime(Line& line, const TimeStamp& t, TextView between, HourForm hour);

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
