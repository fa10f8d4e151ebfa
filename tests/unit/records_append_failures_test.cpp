// How the two append-only writers, the audit log Logbuch.log and the
// attempt journal Vestrik.004, fail: one table of writers, each failure
// checked for every entry either of them writes.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim_runner/simulated_run.h"
#include "src/records/records.h"
#include "tests/unit/fixture.h"

namespace {

using fixture::readFile;

struct Entry {
    const char* name;
    void (*step)();
};

// A file an entry is written to (nullopt: no such file yet) and, where it
// is pinned here, what the first entry makes of it.
struct Start {
    std::optional<std::string> before;
    std::optional<std::string> whole;
};

struct Writer {
    const char* file;
    std::vector<Entry> entries;
    std::vector<Start> starts;
};

const std::string crlf = "\r\n";
const std::string journalLine = " Montag der 4.3.1996 um  8:05 Uhr     \r\n";
const std::string journalEntry = " Mittwoch der 5.6.1996 um  8:05 Uhr     \r\n";  // the clock at start
// An open block of the log: the frame line and the start's time line.
const std::string openBlock = crlf + "    \xDA" + std::string(27, '\xC4') + " Programmstart " +
                              std::string(26, '\xC4') + "\xBF " + crlf + std::string(24, ' ') +
                              "Mittwoch der 5.6.1996 um 8:05 Uhr" + crlf;

const Writer writers[] = {
    {"Logbuch.log",
     {{"program start", LogProgramStart},
      {"failed attempt", LogFailedAttempt},
      {"access granted", LogAccessGranted},
      {"forced restart", LogForcedRestart}},
     {{openBlock, std::nullopt}, {std::nullopt, std::nullopt}}},
    {"Vestrik.004",
     {{"journal entry", AppendJournalEntry}},
     {{journalLine + journalLine, journalLine + journalLine + journalEntry},
      {journalLine + "\x1A" + "junk", journalLine + journalEntry},  // the next entry starts a line of its own
      {std::string(), journalEntry},
      {std::nullopt, journalEntry}}},
};

// Runs one entry: -1 when it returned, else the exit status it stopped with
// (-2: it ended some other way than an exit).
int endCode(void (*step)()) {
    sim::ProgramEnded ended{sim::Ending::Exit, -1};
    if (sim::runUntilEnd(step, ended)) return -1;
    return ended.ending == sim::Ending::Exit ? ended.code : -2;
}

void put(const char* file, const std::optional<std::string>& before) {
    std::filesystem::remove(file);
    if (before) fixture::writeFile(file, *before);
}

// What the file holds: its bytes, or nullopt when there is none.
std::optional<std::string> held(const char* file) {
    if (!fixture::exists(file)) return std::nullopt;
    return readFile(file);
}

class AppendOnlyWriters : public fixture::SimTest {};

// A file that cannot be written stops the run with 5 and stays as it was.
TEST_F(AppendOnlyWriters, AnUnwritableFileStopsWithTheErrorAndIsKept) {
    for (const Writer& w : writers) {
        const std::string before = *w.starts.front().before;
        fixture::writeFile(w.file, before);
        fileFaults::makeReadOnly(w.file);
        for (const Entry& e : w.entries) {
            SCOPED_TRACE(std::string(w.file) + ", " + e.name);
            EXPECT_EQ(endCode(e.step), 5);
            EXPECT_EQ(readFile(w.file), before);
        }
    }
}

// A folder of the file's name stops the run with 5 and is left empty.
TEST_F(AppendOnlyWriters, AFolderOfTheNameStopsWithAccessDenied) {
    for (const Writer& w : writers) {
        ASSERT_TRUE(std::filesystem::create_directory(w.file));
        for (const Entry& e : w.entries) {
            SCOPED_TRACE(std::string(w.file) + ", " + e.name);
            EXPECT_EQ(endCode(e.step), 5);
        }
        EXPECT_TRUE(std::filesystem::is_directory(w.file));
        EXPECT_TRUE(std::filesystem::is_empty(w.file));
    }
}

// Each entry is written in several pieces. Whichever piece the disk has no
// more room for (the file may grow only `room` bytes more), the run stops
// with 101 and the file is exactly as it was before the entry (a file made
// for the entry is left empty), an end-of-file mark and what it would have
// cut off included: no torn line for the next entry to be glued to. Once
// there is room, the entry is written as it would have been at first.
TEST_F(AppendOnlyWriters, AnEntryThatDoesNotFitIsTakenBackWhole) {
    for (const Writer& w : writers) {
        for (const Start& s : w.starts) {
            const std::optional<std::string>& before = s.before;
            const std::string start = before.value_or("");
            for (const Entry& e : w.entries) {
                const std::string what = std::string(w.file) + ", " + e.name + ", on " +
                                         (before ? testing::PrintToString(*before) : std::string("no file"));
                SCOPED_TRACE(what);
                put(w.file, before);
                ASSERT_EQ(endCode(e.step), -1);
                const std::string whole = readFile(w.file);
                if (s.whole && e.step == w.entries.front().step) {
                    EXPECT_EQ(whole, *s.whole);
                }
                ASSERT_GT(whole.size(), start.size() + 16);
                const size_t entryLength = whole.size() - start.size();
                for (size_t room = 0; room < entryLength; ++room) {
                    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
                    put(w.file, before);
                    fileFaults::fillDisk(static_cast<uint32_t>(room));
                    int code = endCode(e.step);
                    fileFaults::clear();
                    ASSERT_EQ(code, 101);
                    ASSERT_EQ(held(w.file), std::optional<std::string>(start));
                }
                ASSERT_EQ(endCode(e.step), -1);
                EXPECT_EQ(readFile(w.file), whole);
            }
        }
    }
}

}  // namespace
