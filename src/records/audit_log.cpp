// The audit log Logbuch.log: one framed block per run, opened by the
// program start, closed by the correct password or the forced restart, with
// the failed attempts in between. The log is only ever appended to.
//
// Every entry begins by completing the line the previous one may have left
// open: a failed attempt ends on its label "Falsches Paßwort: " without a
// line end.
#include "src/config/file_names.h"
#include "src/platform/system.h"
#include "src/records/record_texts.h"
#include "src/records/records.h"

using records::Line;
using records::spaces;

namespace {

constexpr uint8_t horizontal = cp437::glyph("─");

// Opened for appending, created empty when missing. Any failure ends the
// run with the error, and takes back what the entry had written.
void openLog(TextFile& log) { records::openEntry(log, auditLogFileName); }
void put(TextFile& log, TextView text) { records::putEntry(log, text); }
void putLine(TextFile& log, TextView text) { records::putEntryLine(log, text); }
void putLine(TextFile& log) { putLine(log, spaces(0)); }
void closeLog(TextFile& log) { records::closeEntry(log); }

// 24 spaces, "<weekday> der <d>.<m>.<yyyy> um <h>:<mm> Uhr", from logTime.
void putTimeStampLine(TextFile& log) {
    const TimeStamp& t = records::logTime;
    Line line{};
    line.append(spaces(24));
    records::appendDateTime(line, t, TEXT(" um "), records::HourForm::plain);
    putLine(log, line.view());
}

// Corners in columns 5 and 74, the title in the top one from column 33 on.
void putTopFrameLine(TextFile& log, TextView title) {
    Line line{};
    line.append(spaces(4));
    line.append(TEXT("┌"));
    records::appendRepeated(line, horizontal, 27);
    line.append(title);
    records::appendRepeated(line, horizontal, static_cast<uint8_t>(68 - 27 - title.length));
    line.append(TEXT("┐ "));
    putLine(log, line.view());
}

// A block's opening: an empty line, the top of its frame, the time.
void openBlock(TextView title) {
    readDateAndTime(records::logTime);
    TextFile log;
    openLog(log);
    putLine(log);
    putTopFrameLine(log, title);
    putTimeStampLine(log);
    closeLog(log);
}

void putBottomFrameLine(TextFile& log, uint8_t trailingSpaces) {
    Line line{};
    line.append(spaces(4));
    line.append(TEXT("└"));
    records::appendRepeated(line, horizontal, 68);
    line.append(TEXT("┘"));
    line.append(spaces(trailingSpaces));
    putLine(log, line.view());
}

void putIndented(TextFile& log, uint8_t indent, TextView text, uint8_t trailingSpaces) {
    Line line{};
    line.append(spaces(indent));
    line.append(text);
    line.append(spaces(trailingSpaces));
    putLine(log, line.view());
}

}  // namespace

void LogProgramStart() { openBlock(TEXT(" Programmstart ")); }

void LogSessionLocked() { openBlock(TEXT(" Rechner gesperrt ")); }

void LogFailedAttempt() {
    TextFile log;
    openLog(log);
    putLine(log, spaces(65));
    // The label line stays open; the next entry's first line completes it.
    Line label{};
    label.append(spaces(31));
    label.append(TEXT("Falsches Paßwort: "));
    put(log, label.view());
    closeLog(log);
}

void LogAccessGranted() {
    readDateAndTime(records::logTime);
    TextFile log;
    openLog(log);
    putLine(log);
    putLine(log, spaces(69));
    putIndented(log, 31, TEXT("Richtiges Paßwort"), 2);
    putTimeStampLine(log);
    putBottomFrameLine(log, 1);
    closeLog(log);
}

void LogForcedRestart() {
    readDateAndTime(records::logTime);
    TextFile log;
    openLog(log);
    putLine(log);
    putLine(log);
    putIndented(log, 26, TEXT("Computer wurde neu gestartet"), 1);
    putTimeStampLine(log);
    putBottomFrameLine(log, 2);
    closeLog(log);
}
