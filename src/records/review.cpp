// What follows a correct password: the audit entry, the review of the
// attempt journal under a two-row header, the wait for Enter, the emptying
// of the journal and the end of the program.
//
// journalReview "3" never shows the journal and never empties it; "2" shows
// it and empties it only when it has entries; every other value shows it
// always and announces an empty journal. The journal has entries exactly
// when the line buffer is not empty after the listing.
#include "src/base/version.h"
#include "src/config/config.h"
#include "src/config/file_names.h"
#include "src/platform/console.h"
#include "src/platform/system.h"
#include "src/records/record_texts.h"
#include "src/records/records.h"

using records::lineBuffer;
using records::spaces;

namespace {

bool reviewIs(TextView value) { return sameText(settings.journalReview.view(), value); }

// "Es ist <weekday> der <d>.<m>.<yyyy> - <h>:<mm> Uhr", the hour plain.
void formDateLine(records::Line& line, const TimeStamp& t) {
    line.append(TEXT("Es ist "));
    records::appendDateTime(line, t, TEXT(" - "), records::HourForm::plain);
}

// Rows 1 and 2: blue bars in columns 2-79, the title in yellow from column
// 26, the date line in light green from column 21. Ends light grey on black
// with the cursor at column 1 of row 3.
void drawHeader(const records::Line& dateLine) {
    setBackground(colour::blue);
    setForeground(colour::blue);
    moveCursor(2, 1);
    writeLine(spaces(78));
    setForeground(colour::yellow);
    moveCursor(26, 1);
    write(TEXT(VESTRIK_TITLE " Logbuch"));
    moveCursor(2, 2);
    setForeground(colour::blue);
    writeLine(spaces(78));
    setForeground(colour::lightGreen);
    moveCursor(21, 2);
    writeLine(dateLine.view());
    setForeground(colour::lightGrey);
    setBackground(colour::black);
}

// The listing: each line is written on the bottom row and moves up with
// every further line, so the oldest scroll off the top. A line is one row
// (the line buffer is shorter than the screen is wide) and stays in sight
// for 24 more lines; the row it is written on came up with the line end of
// the line before it. So the screen after a line, and at a bell (7) in it,
// depends only on that line and the 25 before it, and a line needs drawing
// only when fewer than 26 follow it before the end or a line with a bell.
// The lines waiting to be drawn are kept here, the oldest in slot `first`.
constexpr uint8_t linesKept = 26;
constexpr uint8_t width = lineBuffer.capacity;
uint8_t waitingText[linesKept * width];
uint8_t waitingLength[linesKept];
uint8_t first;
uint8_t waitingCount;

// Only the last of them may hold a bell: it is written on its own, the
// others together, in at most two runs of the ring.
void drawWaitingLines() {
    if (waitingCount == 0) return;
    uint8_t last = static_cast<uint8_t>(first + waitingCount - 1);
    if (last >= linesKept) last = static_cast<uint8_t>(last - linesKept);
    bool bell = __builtin_memchr(waitingText + last * width, 7, waitingLength[last]) != nullptr;
    uint8_t together = static_cast<uint8_t>(waitingCount - (bell ? 1 : 0));
    while (together > 0) {
        uint8_t run = first + together > linesKept ? static_cast<uint8_t>(linesKept - first) : together;
        writeLinesAtBottom(waitingText + first * width, waitingLength + first, width, run);
        first = static_cast<uint8_t>(first + run == linesKept ? 0 : first + run);
        together = static_cast<uint8_t>(together - run);
    }
    if (bell) {
        moveCursor(1, 25);
        writeLine(TextView{waitingText + last * width, waitingLength[last]});
        first = static_cast<uint8_t>(last + 1 == linesKept ? 0 : last + 1);
    }
    waitingCount = 0;
}

// The journal's lines that shape the screen, group after group, each up to
// a line with a bell or to the end (nextShownLines); taken is false when
// the journal is to be listed line by line instead.
uint16_t listShownLines(TextFile& journal, bool& taken) {
    uint16_t result = beginShownLines(journal, 7, linesKept, width, taken);
    for (bool last = false; result == 0 && taken && !last;) {
        uint8_t got;
        result = nextShownLines(journal, waitingText, waitingLength, got, last);
        if (result != 0) break;
        first = 0;
        waitingCount = got;
        if (got > 0) lineBuffer.assign(TextView{waitingText + (got - 1) * width, waitingLength[got - 1]});
        drawWaitingLines();
    }
    return result;
}

// Reads the next line into the slot after the waiting lines. Once they are
// drawn, the line read last lies in the slot before `first`.
uint16_t listLine(TextFile& journal) {
    uint8_t slot = static_cast<uint8_t>(first + waitingCount);
    if (slot >= linesKept) slot = static_cast<uint8_t>(slot - linesKept);
    uint8_t* text = waitingText + slot * width;
    uint16_t length;
    uint16_t result = readLine(journal, text, width, length);
    if (result != 0) return result;
    waitingLength[slot] = static_cast<uint8_t>(length);
    if (waitingCount < linesKept) ++waitingCount;
    else if (++first == linesKept) first = 0;  // the oldest no longer shapes the screen
    if (__builtin_memchr(text, 7, length) != nullptr) drawWaitingLines();
    return 0;
}

[[noreturn]] void endProgram() {
    setForeground(colour::lightGrey);
    setBackground(colour::black);
    clearScreen();
    exitAfterGrant();
}

}  // namespace

void GrantAccess() {
    // The header's time is the one read now, before the audit entry, which
    // reads the clock on its own.
    readDateAndTime(records::timeStamp);
    records::Line dateLine{};
    formDateLine(dateLine, records::timeStamp);

    LogAccessGranted();

    // The prompt's colours have a black background: the screen becomes black.
    clearScreen();
    moveCursor(1, 25);
    writeLine(spaces(70));
    setForeground(colour::lightGrey);
    setBackground(colour::black);

    // A journal that cannot be opened counts as one without entries, and no
    // header is drawn for it.
    TextFile journal;
    if (openTextFile(journal, journalFileName) == 0) {
        bool atEnd;
        mustSucceed(textAtEnd(journal, atEnd));
        if (!atEnd && reviewIs(asciiView(reviewNever))) {
            // Nothing of the journal is shown or changed; the file was only
            // opened for reading, so closing it changes nothing.
            closeTextFile(journal);
            endProgram();
        }
        if (!atEnd) {
            bool taken;
            mustSucceed(listShownLines(journal, taken));
            while (!taken && !atEnd) {
                // What was read is on the screen before a failure stops the run.
                uint16_t result = listLine(journal);
                if (result == 0) result = textAtEnd(journal, atEnd);
                if (result != 0) drawWaitingLines();
                mustSucceed(result);
            }
            drawWaitingLines();
            if (!taken) {
                // Listed line by line: the line buffer takes the last line.
                uint8_t last = static_cast<uint8_t>((first == 0 ? linesKept : first) - 1);
                lineBuffer.assign(TextView{waitingText + last * width, waitingLength[last]});
            }
        }
        mustSucceed(closeTextFile(journal));
        drawHeader(dateLine);
    }

    if (lineBuffer.length == 0) {
        if (reviewIs(asciiView(reviewNever)) || reviewIs(asciiView(reviewOnlyWithEntries))) endProgram();
        moveCursor(1, 12);
        setForeground(colour::white);
        write(spaces(25));
        writeLine(TEXT("Keine Eintragungen im Logbuch."));
    }

    // The journal is emptied only once the user has confirmed with Enter.
    waitForEnter();
    mustSucceed(createTextFile(journal, journalFileName));
    mustSucceed(closeTextFile(journal));
    endProgram();
}
