// The journal review after a correct password (GrantAccess) over an
// attempt journal Vestrik.004 with any content.
//
// Input: the first byte is a set of switches, the rest is the journal.
//   bits 0-1  journalReview: 0 "1", 1 "2", 2 "3", 3 "" (empty record)
//   bit 2     no journal file at all (the rest is ignored)
//   bit 3     no Enter is typed: the machine is switched off during the wait
//
// The rules checked: the run ends with exit code 0, or, without Enter,
// while waiting; it waits exactly when the review's rules say so; the
// journal afterwards is unchanged, or empty only after an Enter; a missing
// journal is created only after an Enter; while it waits, rows 3 to 24 hold
// the journal's lines as listed (each cut to 70 characters, the newest in
// row 24) and the header stands over rows 1 and 2.
//
// The lines are found here from the bytes: the data end at the first
// character 26; a line ends at CR LF, LF or a lone CR; the last line may
// lack its end. The journal has entries when the last line read is not
// empty.
#include <string.h>

#include <vector>

#include "src/config/config.h"
#include "src/records/records.h"
#include "tests/fuzz/harness.h"

namespace {

const char journalName[] = "Vestrik.004";
constexpr size_t lineCapacity = 70;

std::vector<std::string> journalLines(const std::string& bytes) {
    size_t end = bytes.find('\x1A');
    if (end == std::string::npos) end = bytes.size();
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < end) {
        std::string line;
        while (pos < end) {
            char c = bytes[pos++];
            if (c == '\n') break;
            if (c == '\r') {
                if (pos < end && bytes[pos] == '\n') ++pos;
                break;
            }
            if (line.size() < lineCapacity) line.push_back(c);
        }
        lines.push_back(line);
    }
    return lines;
}

// Rows 3 to 24 as the listing leaves them: each line written from column 1
// of row 25 (character 8 one column back, 7 a beep, everything else drawn),
// then a line end that scrolls up.
std::vector<std::string> listedRows(const std::vector<std::string>& lines) {
    std::vector<std::string> screen(25, std::string(80, ' '));
    auto scroll = [&screen] {
        screen.erase(screen.begin());
        screen.push_back(std::string(80, ' '));
    };
    scroll();  // the 70 spaces written on row 25 before the listing
    for (const std::string& line : lines) {
        size_t column = 0;
        for (char c : line) {
            if (c == '\b') {
                if (column > 0) --column;
            } else if (c != '\a') {
                screen[24][column++] = c;
            }
        }
        scroll();
    }
    return std::vector<std::string>(screen.begin() + 2, screen.begin() + 24);
}

struct Snapshot {
    bool taken = false;
    std::string rows[25];
    std::string attributes[25];
};

Snapshot atFirstKey;

void takeSnapshot(sim::Event e, uint32_t) {
    if (e != sim::Event::KeyRead || atFirstKey.taken) return;
    atFirstKey.taken = true;
    for (int r = 1; r <= 25; ++r) {
        atFirstKey.rows[r - 1] = sim::rowBytes(r);
        atFirstKey.attributes[r - 1].clear();
        for (int c = 1; c <= 80; ++c) atFirstKey.attributes[r - 1].push_back(static_cast<char>(sim::attrAt(c, r)));
    }
}

void checkListing(const std::vector<std::string>& lines) {
    std::vector<std::string> expected = listedRows(lines);
    for (int r = 3; r <= 24; ++r) {
        if (atFirstKey.rows[r - 1] != expected[r - 3])
            fuzz::fail("row %d while waiting is %s, the listing gives %s", r,
                       fuzz::printable(atFirstKey.rows[r - 1]).c_str(), fuzz::printable(expected[r - 3]).c_str());
        if (r != 12 && atFirstKey.attributes[r - 1] != std::string(80, '\x07'))
            fuzz::fail("row %d while waiting is not light grey on black", r);
    }
}

void checkHeader() {
    static const char title[] = "Vestrik 3.40 Logbuch";
    if (atFirstKey.rows[0].compare(25, strlen(title), title) != 0)
        fuzz::fail("no header title in row 1 while waiting: %s", fuzz::printable(atFirstKey.rows[0]).c_str());
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c <= 78; ++c)
            if ((atFirstKey.attributes[r][c] & 0x70) != 0x10) fuzz::fail("header row %d is not blue at column %d", r + 1, c + 1);
}

void checkNotice(bool alone) {
    std::string notice = std::string(25, ' ') + "Keine Eintragungen im Logbuch.";
    if (atFirstKey.rows[11].compare(0, notice.size(), notice) != 0)
        fuzz::fail("no notice in row 12 while waiting: %s", fuzz::printable(atFirstKey.rows[11]).c_str());
    if (alone) {
        for (int r = 1; r <= 25; ++r)
            if (r != 12 && atFirstKey.rows[r - 1] != std::string(80, ' '))
                fuzz::fail("with no journal, row %d is not blank while waiting", r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InScratch inScratch;
    if (size == 0) return 0;
    static const char* const reviews[4] = {"1", "2", "3", ""};
    const std::string review = reviews[data[0] & 3];
    const bool missing = (data[0] & 4) != 0;
    const bool enter = (data[0] & 8) == 0;
    const std::string journal = missing ? std::string() : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

    fuzz::emptyScratchDirectory();
    if (!missing) fuzz::writeFile(journalName, journal);

    atFirstKey = Snapshot{};
    fuzz::Outcome o = fuzz::run(
        [&review] {
            sim::setObserver(takeSnapshot);
            settings.journalReview.assign(
                TextView{reinterpret_cast<const uint8_t*>(review.data()), static_cast<uint16_t>(review.size())});
            GrantAccess();
        },
        enter ? std::string("\r") : std::string());

    // What the rules say.
    std::vector<std::string> lines = journalLines(journal);
    bool entries = !missing && !lines.empty() && !lines.back().empty();
    bool waits;
    if (review == "3") waits = false;
    else if (review == "2") waits = entries;
    else waits = true;

    if (o.returned) fuzz::fail("GrantAccess returned");
    if (waits && !enter) {
        if (o.ended.ending != sim::Ending::KeysExhausted)
            fuzz::fail("journalReview %s: expected a wait for Enter, the run ended with %s", review.c_str(),
                       fuzz::describe(o).c_str());
    } else {
        if (o.ended.ending != sim::Ending::Exit || o.ended.code != 0)
            fuzz::fail("journalReview %s: expected exit code 0, got %s", review.c_str(), fuzz::describe(o).c_str());
        if (o.filesLeftOpen != 0) fuzz::fail("the review ended with %d file(s) left open", o.filesLeftOpen);
        if (atFirstKey.taken != waits)
            fuzz::fail("journalReview %s, %s: it %s for Enter", review.c_str(),
                       missing ? "no journal" : entries ? "journal with entries" : "journal without entries",
                       atFirstKey.taken ? "waited" : "did not wait");
    }

    if (atFirstKey.taken) {
        if (missing) {
            checkNotice(true);
        } else {
            checkHeader();
            if (entries) checkListing(lines);
            else checkNotice(false);
        }
    }

    std::string after;
    bool there = fuzz::readFile(journalName, after);
    bool emptied = waits && enter;
    if (emptied) {
        if (!there || !after.empty())
            fuzz::fail("after Enter the journal should be empty, it %s", there ? fuzz::printable(after).c_str() : "is missing");
    } else if (missing) {
        if (there) fuzz::fail("a missing journal was created without an Enter");
    } else if (!there || after != journal) {
        fuzz::fail("the journal was changed without an Enter: %s", there ? fuzz::printable(after).c_str() : "missing");
    }
    return 0;
}
