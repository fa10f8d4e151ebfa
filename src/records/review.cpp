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

[[noreturn]] void endProgram() {
    setForeground(colour::lightGrey);
    setBackground(colour::black);
    clearScreen();
    exitProgram(0);
}

}  // namespace

void GrantAccess() {
    // The header's time is the one read now, before the audit entry, which
    // reads the clock on its own.
    records::readClock(records::timeStamp);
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
    if (openTextFile(journal, records::journalName) == 0) {
        for (;;) {
            bool atEnd;
            mustSucceed(textAtEnd(journal, atEnd));
            if (atEnd) break;
            if (reviewIs(TEXT("3"))) {
                // Nothing of the journal is shown or changed; the file was
                // only opened for reading, so closing it changes nothing.
                closeTextFile(journal);
                endProgram();
            }
            // Each line is written on the bottom row and moves up with
            // every further line; the oldest scroll off the top.
            moveCursor(1, 25);
            uint16_t length;
            mustSucceed(readLine(journal, lineBuffer.text, lineBuffer.capacity, length));
            lineBuffer.length = static_cast<uint8_t>(length);
            writeLine(lineBuffer.view());
        }
        mustSucceed(closeTextFile(journal));
        drawHeader(dateLine);
    }

    if (lineBuffer.length == 0) {
        if (reviewIs(TEXT("3")) || reviewIs(TEXT("2"))) endProgram();
        moveCursor(1, 12);
        setForeground(colour::white);
        write(spaces(25));
        writeLine(TEXT("Keine Eintragungen im Logbuch."));
    }

    // The journal is emptied only once the user has confirmed with Enter.
    waitForEnter();
    mustSucceed(createTextFile(journal, records::journalName));
    mustSucceed(closeTextFile(journal));
    endProgram();
}
