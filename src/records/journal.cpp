// The attempt journal Vestrik.004: one line per failed attempt with the
// date and time of the failure, oldest first, until the review empties it.
#include "src/config/file_names.h"
#include "src/platform/system.h"
#include "src/records/record_texts.h"
#include "src/records/records.h"

void AppendJournalEntry() {
    TimeStamp& t = records::timeStamp;
    readDateAndTime(t);

    // " <weekday> der <d>.<m>.<yyyy> um <hh>:<mm> Uhr     ", the hour padded
    // to two characters with a space.
    records::Line entry{};
    entry.appendChar(' ');
    records::appendDateTime(entry, t, TEXT(" um "), records::HourForm::padded);
    entry.append(records::spaces(5));

    // A failure takes the entry back: the journal keeps no torn line.
    TextFile journal;
    records::openEntry(journal, journalFileName);
    records::putEntryLine(journal, entry.view());
    records::closeEntry(journal);
}
