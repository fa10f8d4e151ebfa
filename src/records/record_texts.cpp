// The shared state of the records and the pieces of their texts.
#include "src/records/record_texts.h"
#include "src/base/decimal.h"

#include "src/platform/system.h"
#include "src/records/records.h"

namespace records {

// Builds the German date lines and runs of characters that the records are made of, and carries an
// entry through one append to a file. An entry goes through openEntry, any number of putEntry or
// putEntryLine calls, then closeEntry. Once the file is open, a failing step undoes the append and
// ends the program, so callers get no result to check.
TimeStamp timeStamp;
TimeStamp logTime;
ShortString<70> lineBuffer;

namespace {
// The struct wraps the array because a function cannot return a bare one.
struct Blanks {
    uint8_t text[80];
};
constexpr Blanks makeBlanks() {
    Blanks b{};
    for (uint8_t& c : b.text) c = ' ';
    return b;
}
constexpr Blanks blanks = makeBlanks();

// Decimal, no leading zeros.
void appendNumber(Line& line, uint16_t n) {
    uint8_t digits[10];
    uint8_t count = decimalDigits(n, digits);
    line.append(TextView{digits, count});
}

// Two digits with a leading zero (minutes).
void appendTwoDigits(Line& line, uint16_t n) {
    // Only the last two digits survive: 5 gives "05", 123 would give "23".
    line.appendChar(static_cast<uint8_t>('0' + n / 10 % 10));
    line.appendChar(static_cast<uint8_t>('0' + n % 10));
}
}  // namespace

// The view points into static storage, so it stays valid after the call; a request for 200 yields
// 80.
TextView spaces(uint8_t n) { return TextView{blanks.text, static_cast<uint16_t>(n > 80 ? 80 : n)}; }

TextView weekdayName(uint16_t dayOfWeek) {
    switch (dayOfWeek) {
    case 0: return TEXT("Sonntag");
    case 1: return TEXT("Montag");
    case 2: return TEXT("Dienstag");
    case 3: return TEXT("Mittwoch");
    case 4: return TEXT("Donnerstag");
    case 5: return TEXT("Freitag");
    case 6: return TEXT("Samstag");
    default: return TEXT("?");
    }
}

void appendRepeated(Line& line, uint8_t c, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) line.appendChar(c);
}

void appendDateTime(Line& line, const TimeStamp& t, TextView between, HourForm hour) {
    line.append(weekdayName(t.dayOfWeek));
    line.append(TEXT(" der "));
    appendNumber(line, t.day);
    line.appendChar('.');
    appendNumber(line, t.month);
    line.appendChar('.');
    appendNumber(line, t.year);
    line.append(between);
    // Hour 8 becomes " 8" and hour 12 stays "12", so both take two columns.
    if (hour == HourForm::padded && t.hour < 10) line.appendChar(' ');
    appendNumber(line, t.hour);
    line.appendChar(':');
    appendTwoDigits(line, t.minute);
    line.append(TEXT(" Uhr"));
}

namespace {
[[noreturn]] void takeBackAndStop(TextFile& file, uint16_t error) {
    // This must come first, since runtimeError does not return.
    cancelAppend(file);
    runtimeError(error);
}
}  // namespace

void openEntry(TextFile& file, const char* name) { mustSucceed(openOrCreateForAppend(file, name)); }

void putEntry(TextFile& file, TextView text) {
    uint16_t result = writeText(file, text);
    if (result != 0) takeBackAndStop(file, result);
}

void putEntryLine(TextFile& file, TextView text) {
    uint16_t result = writeTextLine(file, text);
    if (result != 0) takeBackAndStop(file, result);
}

void closeEntry(TextFile& file) {
    // Written data reach the device at the close, so a write failure may surface only here.
    uint16_t result = closeTextFile(file);
    if (result != 0) takeBackAndStop(file, result);
}

}  // namespace records

void clearRecordsState() {
    records::timeStamp = TimeStamp{};
    records::logTime = TimeStamp{};
    // GrantAccess takes an empty buffer as a journal without entries and does not clear it itself.
    records::lineBuffer.clear();
}
