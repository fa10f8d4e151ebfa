// The two files that are appended to, with any content before the append:
// the audit log Logbuch.log (the program-start entry) and the attempt
// journal Vestrik.004 (one entry for a failed attempt).
//
// openForAppend keeps the existing bytes, except that an end-of-file mark (a
// character 26 within the last 128 bytes with no line end after it) cuts
// the file at the first such character; the entry follows. So the file
// afterwards must be exactly the old content, cut that way, followed by the
// entry's bytes, and the writer must return with nothing left open; and a
// second entry must follow the first with nothing of the first lost.
#include "src/records/records.h"
#include "tests/fuzz/harness.h"

namespace {

std::string repeated(char c, size_t n) { return std::string(n, c); }

// The program-start entry on the simulated machine's clock (Wednesday
// 5 June 1996, 8:05), code page 437.
std::string programStartEntry() {
    std::string top = repeated(' ', 4) + "\xDA" + repeated('\xC4', 27) + " Programmstart " + repeated('\xC4', 26) + "\xBF ";
    std::string time = repeated(' ', 24) + "Mittwoch der 5.6.1996 um 8:05 Uhr";
    return "\r\n" + top + "\r\n" + time + "\r\n";
}

std::string journalEntry() { return " Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n"; }

// The writer twice: the second entry follows the first whole.
void check(const char* name, const std::string& old, const std::function<void()>& writer, const std::string& entry) {
    fuzz::writeFile(name, old);
    std::string expected = fuzz::keptForAppend(old);
    for (const char* which : {"first", "second"}) {
        fuzz::Outcome o = fuzz::run(writer);
        fuzz::expectReturned(o, name);
        std::string after;
        if (!fuzz::readFile(name, after)) fuzz::fail("%s is gone after the %s append", name, which);
        expected += entry;
        if (after != expected) {
            size_t at = 0;
            while (at < after.size() && at < expected.size() && after[at] == expected[at]) ++at;
            fuzz::fail("%s after the %s append: %zu bytes, expected %zu; first difference at byte %zu: %s", name,
                       which, after.size(), expected.size(), at,
                       fuzz::printable(after.substr(at > 8 ? at - 8 : 0, 64)).c_str());
        }
        if (sim::keysLeft() != 0) fuzz::fail("keys were left unread");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    fuzz::emptyScratchDirectory();
    std::string old(reinterpret_cast<const char*>(data), size);
    check("Logbuch.log", old, [] { LogProgramStart(); }, programStartEntry());
    check("Vestrik.004", old, [] { AppendJournalEntry(); }, journalEntry());
    return 0;
}
