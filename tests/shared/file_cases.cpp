// The cases of the file layer (see file_cases.h).
#include "tests/shared/file_cases.h"

#include "src/base/decimal.h"

namespace filecases {
namespace {

// --- reporting ---------------------------------------------------------------------

}  // namespace

// Appends to the report and drops what no longer fits; one byte is kept back for the closing zero,
// so the text stays a proper string however many failures are told.
void say(Outcome& out, const char* text) {
    for (uint16_t i = 0; text[i] != 0 && out.used + 1u < sizeof out.text; ++i) out.text[out.used++] = text[i];
    out.text[out.used] = 0;
}

// Eleven bytes hold the ten digits of the largest 32-bit number, 4294967295, and the closing zero.
void sayNumber(Outcome& out, uint32_t n) {
    char text[11];
    decimalText(n, text);
    say(out, text);
}

namespace {

void startFailure(Outcome& out, int line) {
    ++out.failures;
    say(out, "  line ");
    sayNumber(out, static_cast<uint32_t>(line));
    if (out.row != nullptr) {
        say(out, " [");
        say(out, out.row);
        say(out, "]");
    }
    say(out, ": ");
}

// A failed check is told by its line in this file (and the row).
bool check(Outcome& out, bool ok, int line) {
    // Counted whether it passes or not, so that the total tells how much of a case was reached.
    ++out.checks;
    if (ok) return true;
    startFailure(out, line);
    say(out, "false\n");
    return false;
}

// Tells both values of a failed comparison, the one got first: "3, not 5".
bool checkEqual(Outcome& out, uint32_t got, uint32_t want, int line) {
    ++out.checks;
    if (got == want) return true;
    startFailure(out, line);
    sayNumber(out, got);
    say(out, ", not ");
    sayNumber(out, want);
    say(out, "\n");
    return false;
}

// Needs an Outcome named `out` in the function that uses it. __LINE__ is taken where the macro
// stands in a case, which is why these are macros and not functions. The value is whether the
// check passed, so a loop can `continue` on a failure.
#define CHECK(condition) check(out, (condition), __LINE__)
// Both sides become 32-bit numbers, so that enumerations, truth values and 16-bit results go
// through the one function.
#define CHECK_EQ(got, want) checkEqual(out, static_cast<uint32_t>(got), static_cast<uint32_t>(want), __LINE__)
// The case cannot go on without it.
#define REQUIRE(condition) \
    if (!CHECK(condition)) return
// Leaves the whole case by a plain return, so it can stand in functions without a result only;
// those that return a value use CHECK_EQ. Whatever the case still has open or changed at that
// point is not put back.
#define REQUIRE_EQ(got, want) \
    if (!CHECK_EQ(got, want)) return

// --- bytes and names ---------------------------------------------------------------

template <uint16_t N>
struct Bytes {
    // How much of data is in use. A local Bytes starts with neither set, so clear() must come
    // before the first add or repeat.
    uint16_t length;
    uint8_t data[N];
    void clear() { length = 0; }
    // Appends and returns the same object, so that calls can be chained. Bytes past the capacity N
    // are dropped without a sign; a text has to be planned to fit.
    Bytes& add(const void* bytes, uint16_t count) {
        for (uint16_t i = 0; i < count && length < N; ++i) data[length++] = static_cast<const uint8_t*>(bytes)[i];
        return *this;
    }
    // Appends one byte value `times` over, with the same silent stop at the capacity as add.
    Bytes& repeat(uint8_t c, uint16_t times) {
        for (uint16_t i = 0; i < times && length < N; ++i) data[length++] = c;
        return *this;
    }
};

// A literal's bytes with its length, zero bytes and all.
#define BYTES(s) reinterpret_cast<const uint8_t*>(s), static_cast<uint16_t>(sizeof(s) - 1)

// Compares exactly n bytes, zero bytes included, and is true for n 0. Callers compare the lengths
// first, since this cannot see that one side is longer.
bool same(const uint8_t* a, const uint8_t* b, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

uint16_t textLength(const char* s) {
    uint16_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

// A name written with '/' between directories and '|' between the entries
// of a search list, and '@' for the absolute path of the current
// directory, in the platform's form.
struct Name {
    char text[200];
};
// For example, with '/' as the separator and /tmp/t as the current directory, "@/one|@/two"
// becomes the two absolute paths /tmp/t/one and /tmp/t/two with the platform's list separator
// between them.
Name named(const char* portable) {
    Name n;
    char here[160];
    // If the current directory cannot be told, '@' stands for nothing rather than for what the
    // buffer happened to hold.
    if (!currentDirectory(here, sizeof here)) here[0] = 0;
    uint16_t used = 0;
    // Stops one short of the buffer's size, here and in the inner loop, so that the closing zero
    // always has its place.
    for (uint16_t i = 0; portable[i] != 0 && used + 1u < sizeof n.text; ++i) {
        char c = portable[i];
        if (c == '@') {
            for (uint16_t k = 0; here[k] != 0 && used + 1u < sizeof n.text; ++k) n.text[used++] = here[k];
            continue;
        }
        n.text[used++] = c == '/' ? pathSeparator : c == '|' ? listSeparator : c;
    }
    n.text[used] = 0;
    return n;
}

// Lays down a file for a case. The name is in the portable form; the result says whether it
// worked, and the callers check it, since a case without its file would prove nothing.
bool put(const char* portableName, const uint8_t* bytes, uint16_t length) {
    return writeFile(named(portableName).text, bytes, length);
}

// Whether the file holds exactly these bytes; a failure names the first
// difference.
bool fileIs(Outcome& out, const char* portableName, const uint8_t* want, uint32_t length, int line) {
    // One check for the whole comparison, however many pieces the file is read in.
    ++out.checks;
    Name name = named(portableName);
    uint8_t piece[256];
    uint32_t offset = 0, size = 0;
    // Reads the file in pieces of 256 bytes, since no buffer here is meant to hold a whole file
    // beside the expected bytes. `offset` counts the bytes that have been compared and found
    // equal.
    for (;;) {
        uint16_t got = 0;
        if (!readFilePart(name.text, offset, piece, sizeof piece, got, size)) {
            startFailure(out, line);
            say(out, portableName);
            say(out, " cannot be read\n");
            return false;
        }
        for (uint16_t i = 0; i < got; ++i) {
            // The first half catches a file longer than expected before want is read past its end;
            // the second a byte that differs. Either way the report gives the position counted
            // from 0.
            if (offset + i >= length || piece[i] != want[offset + i]) {
                startFailure(out, line);
                say(out, portableName);
                say(out, " differs at byte ");
                sayNumber(out, offset + i);
                say(out, " (size ");
                sayNumber(out, size);
                say(out, ", expected ");
                sayNumber(out, length);
                say(out, ")\n");
                return false;
            }
        }
        offset += got;
        // A piece that is not full is the last. A file of exactly 256 bytes takes a second
        // reading, which gets 0 bytes and ends the loop.
        if (got < sizeof piece) break;
    }
    // A longer file has already failed in the loop, so what is left to find here is a file that
    // ends too early.
    if (offset == length) return true;
    startFailure(out, line);
    say(out, portableName);
    say(out, " has ");
    sayNumber(out, offset);
    say(out, " bytes, not ");
    sayNumber(out, length);
    say(out, "\n");
    return false;
}
// The variable arguments let BYTES stand as one word for two parameters, the pointer and the
// length.
#define FILE_IS(name, ...) fileIs(out, name, __VA_ARGS__, __LINE__)

// The big texts of the cases, one at a time, and a small one beside.
Bytes<8600> big;
// Shared by the cases in turn: the expected lines in the line-reading case, the file's content in
// the appending case. Nothing may be expected to last in it from one case to the next.
Bytes<512> small;

// --- openings and their error numbers -----------------------------------------------

enum class Op : uint8_t { openRw, openRead, createRecord, openText, createText, append };

// Runs the opening, closes what opened, and gives the opening's result.
uint16_t runOpen(Outcome& out, Op op, const char* portableName) {
    Name name = named(portableName);
    RecordFile r{};
    TextFile t{};
    uint16_t result = 0;
    // Which of the two handles the operation used, and so which closing function belongs to it.
    bool record = false;
    switch (op) {
    case Op::openRw: result = openRecordFile(r, name.text, 3); record = true; break;
    case Op::openRead: result = openRecordFileForReading(r, name.text, 3); record = true; break;
    case Op::createRecord: result = createRecordFile(r, name.text, 3); record = true; break;
    case Op::openText: result = openTextFile(t, name.text); break;
    case Op::createText: result = createTextFile(t, name.text); break;
    case Op::append: result = openForAppend(t, name.text); break;
    }
    // A refused opening is not closed: closing it would give 6, not 0. A failure to close is
    // counted as a failure of its own and does not change the result handed back.
    if (result == 0) CHECK_EQ(record ? closeRecordFile(r) : closeTextFile(t), 0);
    return result;
}

// Tries the openings against names that are missing, that lie in a missing directory, that belong
// to a directory, and that are plain files. The table pairs the operation and the name with the
// number expected.
void openingsGiveDosErrorNumbers(Outcome& out) {
    // A directory under the name of a data file, for the rows that expect 5.
    REQUIRE(makeDirectory("Vestrik.002"));
    REQUIRE(put("plain", BYTES("abc")));
    struct Row {
        Op op;
        const char* name;
        uint16_t expected;
    };
    // The numbers are those of DOS: 2 for a file not found, 3 for a path not found, 5 for access
    // denied, and 0 for an opening that worked. The two creating operations have no row for a
    // missing file or for "plain", since they would make or empty it and so spoil the rows after
    // them and the last check.
    static const Row rows[] = {
        // a missing file
        {Op::openRw, "Vestrik.001", 2},
        {Op::openRead, "Vestrik.001", 2},
        {Op::openText, "Vestrik.004", 2},
        {Op::append, "Logbuch.log", 2},
        {Op::openRw, "", 2},
        // a missing directory, or a file where a directory should be
        {Op::openRw, "nodir/Vestrik.001", 3},
        {Op::openRead, "nodir/Vestrik.001", 3},
        {Op::createRecord, "nodir/Vestrik.003", 3},
        {Op::createText, "nodir/Vestrik.004", 3},
        {Op::append, "nodir/Logbuch.log", 3},
        {Op::openText, "plain/x", 3},
        {Op::createText, "plain/x", 3},
        // a directory of that name
        {Op::openRw, "Vestrik.002", 5},
        {Op::openRead, "Vestrik.002", 5},
        {Op::createRecord, "Vestrik.002", 5},
        {Op::openText, "Vestrik.002", 5},
        {Op::createText, "Vestrik.002", 5},
        {Op::append, "Vestrik.002", 5},
        {Op::openRead, "vestrik.002", 5},  // found by its name in another case
        // a plain file opens every way
        {Op::openRw, "plain", 0},
        {Op::openRead, "plain", 0},
        {Op::openText, "plain", 0},
        {Op::append, "plain", 0},
    };
    for (const Row& row : rows) {
        // Names the row in the failure reports. It must be set back to nullptr after the loop, or
        // later failures would be told under the last row's name.
        out.row = row.name;
        CHECK_EQ(runOpen(out, row.op, row.name), row.expected);
    }
    out.row = nullptr;
    // The rows that open "plain" write nothing, and an append without a mark cuts nothing off, so
    // the three bytes must still be there.
    FILE_IS("plain", BYTES("abc"));
}

// As a file with DOS's read-only attribute: opened for reading only.
void readOnlyFileOpensOnlyForReading(Outcome& out) {
    // The literal is in two parts because the compiler would otherwise read the digits after \x03
    // as more of the same hexadecimal number. The same holds for the other literals split in this
    // way.
    REQUIRE(put("Vestrik.001", BYTES("\x03" "123")));
    // After the file has been written; from here on the attribute would refuse the writing.
    REQUIRE(makeReadOnly("Vestrik.001"));
    CHECK_EQ(runOpen(out, Op::openRw, "Vestrik.001"), 5);
    CHECK_EQ(runOpen(out, Op::createRecord, "Vestrik.001"), 5);
    CHECK_EQ(runOpen(out, Op::createText, "Vestrik.001"), 5);
    CHECK_EQ(runOpen(out, Op::append, "Vestrik.001"), 5);
    CHECK_EQ(runOpen(out, Op::openRead, "Vestrik.001"), 0);
    CHECK_EQ(runOpen(out, Op::openText, "VESTRIK.001"), 0);
    // The refused creations must not have emptied the file before they failed.
    FILE_IS("Vestrik.001", BYTES("\x03" "123"));
    EntryInfo info;
    lookUpEntry("Vestrik.001", info);
    CHECK_EQ(info.kind, EntryKind::file);
    // The archive attribute is masked out, so that read-only has to be the single other one set.
    CHECK_EQ(info.attributes & ~fileAttribute::archive, fileAttribute::readOnly);
}

// Writes and truncates through handles opened for reading. The refusal is 5, the handle stays open
// (its closing still gives 0), and the file keeps its bytes.
void writingThroughAReadingHandleIsRefused(Outcome& out) {
    REQUIRE(put("Vestrik.003", BYTES("\x02" "05\x02" "00")));
    RecordFile f{};
    REQUIRE_EQ(openRecordFileForReading(f, "Vestrik.003", 3), 0);
    const uint8_t record[3] = {2, '9', '9'};
    CHECK_EQ(writeRecord(f, record), 5);
    CHECK_EQ(truncateRecordFile(f), 5);
    CHECK_EQ(closeRecordFile(f), 0);
    TextFile t{};
    REQUIRE_EQ(openTextFile(t, "Vestrik.003"), 0);
    CHECK_EQ(writeText(t, TEXT("x")), 5);
    CHECK_EQ(closeTextFile(t), 0);
    FILE_IS("Vestrik.003", BYTES("\x02" "05\x02" "00"));
}

// Goes through the operations with handles in three states: zeroed and never opened, closed again,
// and left over from a failed opening. In each of them the answer is 6, the DOS number for an
// invalid handle.
void handlesThatAreNotOpenGiveSix(Outcome& out) {
    REQUIRE(put("Vestrik.003", BYTES("\x02" "05\x02" "00")));
    uint8_t record[3];
    bool atEnd;
    uint16_t length;

    RecordFile r{};  // zeroed, never opened: its handle must not reach standard input
    CHECK_EQ(readRecord(r, record), 6);
    CHECK_EQ(closeRecordFile(r), 6);

    // The handle refused above can be used for an opening: the refusals have not spoilt it.
    REQUIRE_EQ(openRecordFile(r, "Vestrik.003", 3), 0);
    REQUIRE_EQ(closeRecordFile(r), 0);
    // A second closing is refused too. Were the old number still in the handle, this could close a
    // file that had been given the same number since.
    CHECK_EQ(closeRecordFile(r), 6);
    CHECK_EQ(readRecord(r, record), 6);
    CHECK_EQ(writeRecord(r, record), 6);
    CHECK_EQ(recordAtEnd(r, atEnd), 6);
    CHECK_EQ(seekRecord(r, 0), 6);
    CHECK_EQ(truncateRecordFile(r), 6);

    TextFile t{};
    CHECK_EQ(writeText(t, TEXT("x")), 6);
    CHECK_EQ(writeTextLine(t, TEXT("")), 6);
    CHECK_EQ(readLine(t, record, 3, length), 6);
    CHECK_EQ(textAtEnd(t, atEnd), 6);
    CHECK_EQ(closeTextFile(t), 6);

    // A failed open leaves a handle that is refused too.
    REQUIRE_EQ(openTextFile(t, "missing"), 2);
    CHECK_EQ(textAtEnd(t, atEnd), 6);
    CHECK_EQ(closeTextFile(t), 6);
    // None of the refused writes and the refused truncation reached the file that had been open
    // before.
    FILE_IS("Vestrik.003", BYTES("\x02" "05\x02" "00"));
}

void runningOutOfHandlesGives4AndClosingGivesThemBack(Outcome& out) {
    REQUIRE(put("Vestrik.001", BYTES("\x01" "1")));
    REQUIRE(makeDirectory("Vestrik.002"));
    // The limit has to lie below the 100 handles tried next. Otherwise the loop ends with failure
    // still 0, and the check for 4 fails.
    REQUIRE(limitOpenFiles());
    // Not set to zero: the handles from `opened` on hold nothing of use and are not touched again.
    RecordFile open[100];
    uint16_t opened = 0;
    uint16_t failure = 0;
    // Opens the same file over and over until an opening fails. The handle that failed is not
    // counted, so `opened` is both the number of open files and the index of the refusal.
    while (opened < 100 && failure == 0) {
        failure = openRecordFileForReading(open[opened], "Vestrik.001", 2);
        if (failure == 0) ++opened;
    }
    // All of them are given back before the next part, which would otherwise fail for want of
    // handles.
    for (uint16_t i = 0; i < opened; ++i) CHECK_EQ(closeRecordFile(open[i]), 0);
    // Opening and closing many times after that leaks nothing.
    uint16_t later = 0;
    // `later` keeps the first failure, and the steps after it are skipped. With a handle lost in
    // any round, 200 rounds would use up the lowered limit. The 99 is no error number of the file
    // layer; it marks an opening of a directory that gave anything but 5.
    for (int i = 0; i < 200 && later == 0; ++i) {
        RecordFile f{};
        TextFile t{};
        later = openRecordFileForReading(f, "Vestrik.001", 2);
        if (later == 0) later = closeRecordFile(f);
        if (later == 0) later = openForAppend(t, "Vestrik.001");
        if (later == 0) later = closeTextFile(t);
        if (later == 0 && openTextFile(t, "Vestrik.002") != 5) later = 99;  // refused opens leak nothing either
    }
    // The limit is lifted before the results are checked, and no REQUIRE stands between the
    // lowering and this line: its return would leave the lowered limit in force for the cases that
    // follow.
    restoreOpenFiles();
    CHECK_EQ(failure, 4);
    CHECK(opened > 0);
    CHECK_EQ(later, 0);
}

// --- names -------------------------------------------------------------------------

void namesMatchWhateverCaseTheFileHas(Outcome& out) {
    // The file is upper case on the disk, while the code below asks for it in mixed and in lower
    // case.
    REQUIRE(put("VESTRIK.001", BYTES("\x02" "42")));
    RecordFile f{};
    REQUIRE_EQ(openRecordFile(f, "Vestrik.001", 3), 0);
    uint8_t record[3];
    CHECK_EQ(readRecord(f, record), 0);
    CHECK(same(record, reinterpret_cast<const uint8_t*>("\x02" "42"), 3));
    CHECK_EQ(closeRecordFile(f), 0);
    CHECK(fileExists("Vestrik.001"));
    CHECK(fileExists("vestrik.001"));
    // Only the case may differ; a name with a character fewer is another name.
    CHECK(!fileExists("Vestrik.01"));

    // Creating and appending reach the same file.
    REQUIRE_EQ(createRecordFile(f, "vestrik.001", 3), 0);
    const uint8_t other[3] = {2, '7', '7'};
    CHECK_EQ(writeRecord(f, other), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    TextFile t{};
    REQUIRE_EQ(openForAppend(t, "Vestrik.001"), 0);
    CHECK_EQ(writeText(t, TEXT("x")), 0);
    CHECK_EQ(closeTextFile(t), 0);
    // The creation went through the lower-case name and the append through the mixed one. The
    // record 2, 7, 7 and the x are in the one file with the old name, so neither made a second
    // file.
    FILE_IS("VESTRIK.001", BYTES("\x02" "77x"));
}

// Only Linux can hold two names that differ only in case.
void exactSpellingWinsOverAnotherCase(Outcome& out) {
    // The contents tell the two files apart, since the names alone could not show which one was
    // opened.
    REQUIRE(put("Vestrik.004", BYTES("exact\r\n")));
    REQUIRE(put("VESTRIK.004", BYTES("upper\r\n")));
    TextFile t{};
    uint8_t line[16];
    uint16_t length;
    REQUIRE_EQ(openTextFile(t, "Vestrik.004"), 0);
    CHECK_EQ(readLine(t, line, 16, length), 0);
    CHECK(length == 5 && same(line, reinterpret_cast<const uint8_t*>("exact"), 5));
    CHECK_EQ(closeTextFile(t), 0);
    // Asked for in the other spelling, the other file must come. This rules out that the first
    // answer was merely the entry the directory happened to list first.
    REQUIRE_EQ(openTextFile(t, "VESTRIK.004"), 0);
    CHECK_EQ(readLine(t, line, 16, length), 0);
    CHECK(length == 5 && same(line, reinterpret_cast<const uint8_t*>("upper"), 5));
    CHECK_EQ(closeTextFile(t), 0);
}

// The directory is spelt as it is on the disk and the file name is not, so the match has to look
// into the directory named and not into the current one.
void aNameInADirectoryMatchesInAnyCase(Outcome& out) {
    REQUIRE(makeDirectory("sub"));
    REQUIRE(put("sub/VESTRIK.002", BYTES("\x01" "1")));
    RecordFile f{};
    CHECK_EQ(openRecordFileForReading(f, named("sub/Vestrik.002").text, 2), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    CHECK(fileExists(named("sub/vestrik.002").text));
}

// Linux matches only a path's last component in any case.
void aDirectoryIsNotMatchedInAnotherCase(Outcome& out) {
    REQUIRE(makeDirectory("sub"));
    REQUIRE(put("sub/VESTRIK.002", BYTES("\x01" "1")));
    RecordFile f{};
    // 3 and not 2: the directory itself is not found, so the search for the file in it never
    // begins.
    CHECK_EQ(openRecordFileForReading(f, named("SUB/Vestrik.002").text, 2), 3);
    CHECK(!fileExists(named("SUB/Vestrik.002").text));
}

// A file of no bytes counts as existing. A directory, a missing name and the empty name do not.
void fileExistsOnlyForFiles(Outcome& out) {
    REQUIRE(put("Logbuch.log", BYTES("")));
    REQUIRE(makeDirectory("Vestrik.004"));
    CHECK(fileExists("Logbuch.log"));
    CHECK(fileExists("LOGBUCH.LOG"));
    CHECK(!fileExists("Vestrik.004"));
    CHECK(!fileExists("missing"));
    CHECK(!fileExists(""));
}

// Compares anyFileExists with fileExists, first for lists of one name and then for lists of four,
// so that an answer cannot depend on the other names in the list.
void askingForSeveralNamesAtOnceAnswersAsAskingEachAlone(Outcome& out) {
    REQUIRE(put("Logbuch.log", BYTES("")));
    REQUIRE(put("VESTRIK.N01", BYTES("")));
    REQUIRE(makeDirectory("Vestrik.004"));
    REQUIRE(makeDirectory("sub"));
    REQUIRE(put("sub/Vestrik.n02", BYTES("")));
    static const char* const portable[] = {"Logbuch.log", "logbuch.LOG", "Vestrik.n01", "vestrik.n01",
                                           "Vestrik.004", "missing",     "",            "sub/vestrik.N02"};
    constexpr int count = sizeof portable / sizeof portable[0];
    // The converted names are kept here because the lists below hold pointers to their texts,
    // which must outlive the calls.
    Name names[count];
    for (int i = 0; i < count; ++i) names[i] = named(portable[i]);
    for (int i = 0; i < count; ++i) {
        out.row = portable[i];
        const char* one[] = {names[i].text};
        // Compared with fileExists and not with a fixed answer, so the row need not say whether
        // its name exists.
        CHECK_EQ(anyFileExists(one, 1), fileExists(names[i].text));
    }
    out.row = nullptr;
    // A directory, a missing file, the empty name and a free name in one list: four names of which
    // none is an existing file.
    const char* const noFile[] = {"Vestrik.004", "missing", "", "Vestrik.n03"};
    CHECK(!anyFileExists(noFile, 4));
    // Places in `portable`, counted from 0: logbuch.LOG, vestrik.n01 and sub/vestrik.N02. All
    // three are spelt otherwise than on the disk. A change to the order of that table has to be
    // carried over here.
    static const int found[] = {1, 3, 7};
    for (int i : found) {
        out.row = portable[i];
        // The one existing file stands third, behind two names that do not count and before an
        // empty one, so that neither the first nor the last name alone can give the answer.
        const char* withOne[] = {"missing", "Vestrik.004", names[i].text, ""};
        CHECK(anyFileExists(withOne, 4));
    }
    out.row = nullptr;
}

// What lies under a name: nothing, a file with its size, or something else,
// matched in any case. (DOS sets the archive attribute of its own accord.)
void lookingUpAnEntryTellsFilesTheirSizeAndOtherKinds(Outcome& out) {
    // 300 bytes, more than one byte can count: a size cut to 8 bits would come out as 44.
    big.clear();
    big.repeat('x', 300);
    REQUIRE(put("Plain.dat", big.data, big.length));
    REQUIRE(makeDirectory("Folder.dat"));
    struct Row {
        const char* name;
        EntryKind kind;
        uint32_t size;
    };
    static const Row rows[] = {
        {"Missing.dat", EntryKind::none, 0},
        {"Plain.dat", EntryKind::file, 300},
        {"PLAIN.DAT", EntryKind::file, 300},
        {"Folder.dat", EntryKind::other, 0},
        {"", EntryKind::none, 0},
    };
    for (const Row& row : rows) {
        out.row = row.name;
        EntryInfo info;
        lookUpEntry(row.name, info);
        CHECK_EQ(info.kind, row.kind);
        // Checked for the other kinds too: an entry that is missing or no file has to give the
        // size 0 and not what was in the variable before.
        CHECK_EQ(info.size, row.size);
        // The attributes are checked for files only; a row of another kind makes no claim about
        // them.
        if (row.kind == EntryKind::file) CHECK_EQ(info.attributes & ~fileAttribute::archive, 0);
    }
    out.row = nullptr;
}

// --- DOS attributes ------------------------------------------------------------------

// Hidden and system files are files to look up, with their attributes,
// but do not exist for fileExists.
void hiddenAndSystemFilesAreLookedUpButDoNotExist(Outcome& out) {
    // The attributes given to the file, which lookUpEntry has to give back unchanged.
    struct Row {
        const char* name;
        uint8_t attributes;
    };
    static const Row rows[] = {
        {"Hidden.dat", fileAttribute::hidden},
        {"System.dat", fileAttribute::system},
        {"Both.dat", fileAttribute::hidden | fileAttribute::system},
    };
    for (const Row& row : rows) {
        out.row = row.name;
        // On a failure the next row still runs, since the rows use different files.
        if (!CHECK(put(row.name, BYTES("abcd")))) continue;
        CHECK_EQ(setFileAttributes(row.name, row.attributes), 0);
        // The same file is refused here and found by lookUpEntry just below; the difference lies
        // in the attributes and not in the name.
        CHECK(!fileExists(row.name));
        EntryInfo info;
        lookUpEntry(row.name, info);
        CHECK_EQ(info.kind, EntryKind::file);
        CHECK_EQ(info.size, 4);
        CHECK_EQ(info.attributes & ~fileAttribute::archive, row.attributes);
    }
    out.row = nullptr;
}

// Creating over a hidden or system file empties it in place: it keeps its
// attributes. Appending to one appends (openOrCreateForAppend never
// empties it), and a missing one is created.
void hiddenFilesAreEmptiedInPlaceAndAppendedTo(Outcome& out) {
    constexpr uint8_t hiddenSystem = fileAttribute::hidden | fileAttribute::system;
    REQUIRE(put("Vestrik.003", BYTES("\x02" "05\x02" "00")));
    REQUIRE_EQ(setFileAttributes("Vestrik.003", hiddenSystem), 0);
    RecordFile f{};
    // Creates over a file of two records and writes one. The six old bytes must be gone: had the
    // file not been emptied, the old second record would still follow the new one.
    REQUIRE_EQ(createRecordFile(f, "Vestrik.003", 3), 0);
    const uint8_t record[3] = {2, '1', '0'};
    CHECK_EQ(writeRecord(f, record), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    FILE_IS("Vestrik.003", BYTES("\x02" "10"));
    EntryInfo info;
    lookUpEntry("Vestrik.003", info);
    // Attributes read after the writing: a file deleted and made anew would have lost them.
    CHECK_EQ(info.attributes & ~fileAttribute::archive, hiddenSystem);

    // Ends in a character 26, so that this append must cut as well as write: the mark goes and
    // "zwei" follows the first line directly.
    REQUIRE(put("Logbuch.log", BYTES("eins\r\n\x1a")));
    REQUIRE_EQ(setFileAttributes("Logbuch.log", fileAttribute::hidden), 0);
    TextFile t{};
    REQUIRE_EQ(openOrCreateForAppend(t, "Logbuch.log"), 0);
    CHECK_EQ(writeTextLine(t, TEXT("zwei")), 0);
    CHECK_EQ(closeTextFile(t), 0);
    FILE_IS("Logbuch.log", BYTES("eins\r\nzwei\r\n"));
    lookUpEntry("Logbuch.log", info);
    CHECK_EQ(info.attributes & ~fileAttribute::archive, fileAttribute::hidden);

    // t has been closed by then and can be opened again, this time for a name that is not there.
    REQUIRE_EQ(openOrCreateForAppend(t, "Vestrik.004"), 0);
    CHECK_EQ(writeTextLine(t, TEXT("neu")), 0);
    CHECK_EQ(closeTextFile(t), 0);
    FILE_IS("Vestrik.004", BYTES("neu\r\n"));
}

// --- records -------------------------------------------------------------------------

void recordsAreReadWholeOrFailWith100(Outcome& out) {
    // One row is a file's content and what a reader of 3-byte records gets from it: so many whole
    // records, then the end (0) or the failure.
    struct Row {
        const char* what;
        const char* bytes;
        uint16_t length;
        uint16_t records;  // read whole before the end or the failure
        uint16_t failure;
    };
    static const Row rows[] = {
        {"empty", "", 0, 0, 0},
        {"two records", "\x02" "05\x02" "00", 6, 2, 0},
        {"four records", "\x02" "05\x02" "00\x02" "05\x02" "00", 12, 4, 0},
        {"a record and a third", "\x02" "05\x02", 4, 1, 100},
        {"three records and two thirds", "\x02" "05\x02" "00\x02" "05\x02", 10, 3, 100},
        {"one byte", "\x02", 1, 0, 100},
    };
    for (const Row& row : rows) {
        out.row = row.what;
        if (!CHECK(put("Vestrik.003", reinterpret_cast<const uint8_t*>(row.bytes), row.length))) continue;
        RecordFile f{};
        if (!CHECK_EQ(openRecordFileForReading(f, "Vestrik.003", 3), 0)) continue;
        uint16_t records = 0, failure = 0;
        uint8_t record[3];
        // Asks for the end before each record, as a reader of a whole file does. With 4 bytes the
        // first record is read, then the end is not reached because one byte is left, and the
        // reading of it gives 100.
        for (;;) {
            bool atEnd = false;
            failure = recordAtEnd(f, atEnd);
            if (failure != 0 || atEnd) break;
            failure = readRecord(f, record);
            if (failure != 0) break;
            // The place of the record in the row's bytes follows from the number already read: 3 *
            // records, so the count may go up only after this line.
            CHECK(same(record, reinterpret_cast<const uint8_t*>(row.bytes) + 3 * records, 3));
            ++records;
        }
        CHECK_EQ(records, row.records);
        CHECK_EQ(failure, row.failure);
        CHECK_EQ(closeRecordFile(f), 0);
    }
    out.row = nullptr;
}

// Covers both ways a creation can go: over an existing file, which has to be emptied, and for a
// name that is free.
void createEmptiesAndWritesExactRecords(Outcome& out) {
    big.clear();
    // 20 bytes are longer than the two records written later, so a file not emptied would show it
    // in the last comparison.
    big.repeat('z', 20);
    REQUIRE(put("Vestrik.003", big.data, big.length));
    RecordFile f{};
    REQUIRE_EQ(createRecordFile(f, "Vestrik.003", 3), 0);
    bool atEnd = false;
    // atEnd begins as false, so the true checked next must have come from this call: the new file
    // is at its end at once.
    CHECK_EQ(recordAtEnd(f, atEnd), 0);
    CHECK(atEnd);
    const uint8_t duration[3] = {2, '0', '5'};
    const uint8_t pending[3] = {2, '0', '0'};
    CHECK_EQ(writeRecord(f, duration), 0);
    CHECK_EQ(writeRecord(f, pending), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    // The same bytes as the two arrays above, written as hexadecimal codes: 2, '0', '5' and 2,
    // '0', '0'. Nothing stands between the records or after them.
    FILE_IS("Vestrik.003", BYTES("\x02\x30\x35\x02\x30\x30"));
    // A missing file is made.
    REQUIRE_EQ(createRecordFile(f, "Vestrik.n03", 3), 0);
    CHECK_EQ(writeRecord(f, pending), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    FILE_IS("Vestrik.n03", BYTES("\x02\x30\x30"));
}

// Records are counted from 0, and reading or writing one moves the position on by one. The four
// records differ in their letters, so that the file's content shows where a write or a cut took
// place.
void seekAndTruncateWorkInWholeRecords(Outcome& out) {
    REQUIRE(put("Vestrik.003", BYTES("aaabbbcccddd")));
    RecordFile f{};
    REQUIRE_EQ(openRecordFile(f, "Vestrik.003", 3), 0);
    bool atEnd = true;
    // Number 3 is the last of the four records, so the end is not reached yet.
    CHECK_EQ(seekRecord(f, 3), 0);
    CHECK_EQ(recordAtEnd(f, atEnd), 0);
    CHECK(!atEnd);
    // Number 4 is just behind the last record. Going there is allowed, and it is the end; reading
    // from there gives 100.
    CHECK_EQ(seekRecord(f, 4), 0);
    CHECK_EQ(recordAtEnd(f, atEnd), 0);
    CHECK(atEnd);
    uint8_t record[3];
    CHECK_EQ(readRecord(f, record), 100);

    CHECK_EQ(seekRecord(f, 1), 0);
    // Reads number 1 and so leaves the position at 2, which is where the next write goes.
    CHECK_EQ(readRecord(f, record), 0);
    CHECK(same(record, reinterpret_cast<const uint8_t*>("bbb"), 3));
    const uint8_t x[3] = {'x', 'x', 'x'};
    CHECK_EQ(writeRecord(f, x), 0);  // overwrites the third record
    // Cuts at the position after the write, which is 3: aaabbbxxx stays and ddd goes. The position
    // is then the new end.
    CHECK_EQ(truncateRecordFile(f), 0);
    CHECK_EQ(recordAtEnd(f, atEnd), 0);
    CHECK(atEnd);
    CHECK_EQ(seekRecord(f, 0), 0);
    // At position 0 the cut empties the file, and the write that follows makes the single record
    // left at the end.
    CHECK_EQ(truncateRecordFile(f), 0);
    CHECK_EQ(writeRecord(f, x), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    FILE_IS("Vestrik.003", BYTES("xxx"));

    REQUIRE(put("Vestrik.003", BYTES("aaabbbcccddd")));
    REQUIRE_EQ(openRecordFile(f, "Vestrik.003", 3), 0);
    // Here the cut follows a seek directly, with no reading or writing between: records 0 and 1
    // stay.
    CHECK_EQ(seekRecord(f, 2), 0);
    CHECK_EQ(truncateRecordFile(f), 0);
    CHECK_EQ(closeRecordFile(f), 0);
    FILE_IS("Vestrik.003", BYTES("aaabbb"));
}

// The last group a reader of groups from the start would begin; reading
// groups from there gives what that whole reading gives: the same last
// group, and the same stop 100 for one cut short.
void readGroups(Outcome& out, uint16_t recordSize, uint16_t groupRecords, bool skip, uint32_t position,
                Bytes<256>& last, uint16_t& failure) {
    // Both results are set before the REQUIRE below can return, so a failed opening does not leave
    // the values of an earlier call.
    last.clear();
    failure = 0;
    RecordFile f{};
    REQUIRE_EQ(openRecordFileForReading(f, "Vestrik.003", recordSize), 0);
    // With skip the reading starts where seekLastGroup put it, and the place is checked in bytes;
    // without it the reading starts at the file's beginning.
    if (skip) {
        CHECK_EQ(seekLastGroup(f, groupRecords), 0);
        CHECK_EQ(positionOf(f), position);
    }
    uint8_t record[256];
    for (;;) {
        bool atEnd = false;
        if (!CHECK_EQ(recordAtEnd(f, atEnd), 0) || atEnd) break;
        // Starts over for each group, so that the last one is left when the loop ends. If a record
        // fails, the whole records before it in the same group stay: 17 bytes in groups of six
        // 3-byte records leave five records, 15 bytes, and the failure 100.
        last.clear();
        for (uint16_t r = 0; r < groupRecords && failure == 0; ++r) {
            failure = readRecord(f, record);
            if (failure == 0) last.add(record, recordSize);
        }
        if (failure != 0) break;
    }
    CHECK_EQ(closeRecordFile(f), 0);
}

// Reads each file twice, once from the start and once from the last group, and demands the same
// last group and the same failure. The expected position is the start of the last group that has
// at least one byte.
void readingFromTheLastGroupGivesWhatReadingEverythingGives(Outcome& out) {
    struct Row {
        uint16_t size, recordSize, groupRecords;
        uint32_t position;
    };
    // The position is the largest multiple of the group's size that lies below the file's size.
    // For groups of 6 bytes, 7 gives 6, 12 gives 6 as the last group is whole, and 13 gives 12. An
    // empty file gives 0.
    static const Row rows[] = {
        {0, 3, 2, 0},   {1, 3, 2, 0},   {4, 3, 2, 0},     {5, 3, 2, 0},     {6, 3, 2, 0},   {7, 3, 2, 6},
        {9, 3, 2, 6},   {12, 3, 2, 6},  {13, 3, 2, 12},   {17, 3, 6, 0},    {18, 3, 6, 0},  {19, 3, 6, 18},
        {36, 3, 6, 18}, {255, 256, 1, 0}, {256, 256, 1, 0}, {257, 256, 1, 256}, {1024, 256, 1, 768},
    };
    static Bytes<256> whole, fromLast;
    for (const Row& row : rows) {
        // Room for the at most ten digits and the closing zero. out.row points here while the row
        // is checked, and the label ends with the round, so out.row is set to nullptr after the
        // loop.
        char label[12];
        uint8_t digits[10];
        uint8_t n = decimalDigits(row.size, digits);
        for (uint8_t i = 0; i < n; ++i) label[i] = static_cast<char>(digits[i]);
        label[n] = 0;
        out.row = label;  // the size tells the row
        big.clear();
        // Factor 7 is odd, so the values do not repeat within 256 bytes, and a small group read
        // from the wrong place would differ.
        for (uint16_t i = 0; i < row.size; ++i) big.data[big.length++] = static_cast<uint8_t>(i * 7 + 1);
        if (!CHECK(put("Vestrik.003", big.data, big.length))) continue;
        uint16_t failureFromStart = 0, failureFromLast = 0;
        readGroups(out, row.recordSize, row.groupRecords, false, 0, whole, failureFromStart);
        readGroups(out, row.recordSize, row.groupRecords, true, row.position, fromLast, failureFromLast);
        // The lengths are compared first; `same` then looks at as many bytes as both have.
        CHECK(whole.length == fromLast.length && same(whole.data, fromLast.data, whole.length));
        CHECK_EQ(failureFromLast, failureFromStart);
    }
    out.row = nullptr;
}

// The rest of one file from its position goes to another at its position,
// in blocks, whatever its length.
void copyingTheRestOfAFile(Outcome& out) {
    struct Row {
        const char* what;
        uint16_t size;  // of the file copied from; its first 3 bytes stay behind
    };
    static const Row rows[] = {
        {"nothing left", 3},
        {"a few bytes", 10},
        {"more than one block", 8000},
    };
    for (const Row& row : rows) {
        out.row = row.what;
        big.clear();
        for (uint16_t i = 0; i < row.size; ++i) big.data[big.length++] = static_cast<uint8_t>(i * 13 + 5);
        if (!CHECK(put("Vestrik.o03", big.data, big.length))) continue;
        RecordFile from{}, to{};
        if (!CHECK_EQ(openRecordFileForReading(from, "Vestrik.o03", 3), 0)) continue;
        uint8_t record[3];
        CHECK_EQ(readRecord(from, record), 0);
        if (CHECK_EQ(createRecordFile(to, "Vestrik.n03", 3), 0)) {
            const uint8_t head[3] = {'N', 'E', 'U'};
            CHECK_EQ(writeRecord(to, head), 0);
            CHECK_EQ(copyRestOfFile(from, to), 0);
            CHECK_EQ(closeRecordFile(to), 0);
        }
        CHECK_EQ(closeRecordFile(from), 0);
        big.data[0] = 'N';
        big.data[1] = 'E';
        big.data[2] = 'U';
        FILE_IS("Vestrik.n03", big.data, big.length);
    }
    out.row = nullptr;
}

// --- whole files ---------------------------------------------------------------------

void renamingAndDeletingFiles(Outcome& out) {
    // To a free name.
    REQUIRE(put("Vestrik.n01", BYTES("neu")));
    // After the renaming the old name must be gone and the content must be found under the new
    // one; both are checked, since a copy would pass the second check alone.
    CHECK_EQ(renameFile("Vestrik.n01", "Vestrik.001"), 0);
    CHECK(!fileExists("Vestrik.n01"));
    FILE_IS("Vestrik.001", BYTES("neu"));
    // Over a file that exists, named in another case.
    REQUIRE(put("Vestrik.n01", BYTES("neuer")));
    // The target is on the disk as Vestrik.001. The content is read under that name next, which
    // shows that the file was replaced and not joined by a second one in upper case.
    CHECK_EQ(renameFile("Vestrik.n01", "VESTRIK.001"), 0);
    CHECK(!fileExists("Vestrik.n01"));
    FILE_IS("Vestrik.001", BYTES("neuer"));
    // Nothing to rename.
    CHECK_EQ(renameFile("Vestrik.n02", "Vestrik.002"), 2);
    CHECK(!fileExists("Vestrik.002"));
    // Nothing to rename over a file that exists: that file stays.
    REQUIRE(put("Vestrik.003", BYTES("alt")));
    // The order inside the renaming matters here: were the target deleted before the source is
    // known to exist, the old file would be lost with nothing in its place.
    CHECK_EQ(renameFile("Vestrik.n03", "Vestrik.003"), 2);
    FILE_IS("Vestrik.003", BYTES("alt"));
    CHECK_EQ(deleteFile("Vestrik.003"), 0);

    // Deleting finds the file in another case too; the second deletion then gives 2, as for any
    // missing file.
    CHECK_EQ(deleteFile("vestrik.001"), 0);
    CHECK(!fileExists("Vestrik.001"));
    CHECK_EQ(deleteFile("Vestrik.001"), 2);
    // Refused in a missing directory too (DOSBox numbers that 2, where its
    // open says 3).
    CHECK(deleteFile(named("nodir/Vestrik.001").text) != 0);
}

// Goes into a directory and back again, and uses the same relative name each time to see where it
// leads.
void changingTheDirectory(Outcome& out) {
    REQUIRE(makeDirectory("sub"));
    REQUIRE(put("sub/Vestrik.001", BYTES("unten")));
    CHECK_EQ(changeDirectory("missing"), 3);
    // Required, because the ".." below would otherwise leave the directory the case was started
    // in.
    REQUIRE_EQ(changeDirectory("sub"), 0);
    CHECK(fileExists("Vestrik.001"));
    REQUIRE_EQ(changeDirectory(".."), 0);
    // Back at the start the bare name finds nothing, while the path through sub still does.
    CHECK(!fileExists("Vestrik.001"));
    CHECK(fileExists(named("sub/Vestrik.001").text));
}

// --- text files ----------------------------------------------------------------------

void linesAreReadUpToTheirEnd(Outcome& out) {
    // One row is a file's bytes and the lines a reader with the given capacity gets from them. The
    // lengths are written out because the bytes and the lines may hold a zero, which would end a
    // string early.
    struct Row {
        const char* what;
        const char* bytes;  // then `fill` times 'L' before them when fill is not 0
        uint16_t length;
        uint16_t fill;
        uint16_t capacity;
        const char* lines;  // each ended by '|'; '*' stands for the `fill` characters
        uint16_t linesLength;
    };
    static const Row rows[] = {
        {"empty", "", 0, 0, 70, "", 0},
        {"one line", "abc\r\n", 5, 0, 70, "abc|", 4},
        {"two lines", "abc\r\ndef\r\n", 10, 0, 70, "abc|def|", 8},
        {"the last line without a line end", "abc\r\ndef", 8, 0, 70, "abc|def|", 8},
        {"empty lines", "\r\n\r\nx\r\n", 7, 0, 70, "||x|", 4},
        {"a lone LF ends a line", "a\nb\r\nc\n", 7, 0, 70, "a|b|c|", 6},
        {"so does a lone CR", "a\rb\r\n", 5, 0, 70, "a|b|", 4},
        {"the rest of a longer line is skipped", "abcdef\r\nxy\r\n", 12, 0, 3, "abc|xy|", 7},
        {"a line as long as the capacity", "abc\r\n", 5, 0, 3, "abc|", 4},
        {"the last line longer than the capacity", "abcd", 4, 0, 3, "abc|", 4},
        {"a line of 300", "\r\nnext\r\n", 8, 300, 70,
         "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL|next|", 76},
        {"a CR as the last byte of the first buffer", "\r\nnext\r\n", 8, 127, 200, "*|next|", 7},
        {"a lone CR as the last byte of the first buffer", "\rnext", 5, 127, 200, "*|next|", 7},
        {"the data end before a 26", "ab\r\n\x1a" "junk\r\n", 11, 0, 70, "ab|", 3},
        {"a 26 within a line", "ab\x1a" "cd\r\n", 7, 0, 70, "ab|", 3},
        {"a 26 first", "\x1a" "ab\r\n", 5, 0, 70, "", 0},
        {"code page 437 bytes pass unchanged", "\xe1\x84\x94\r\n", 5, 0, 70, "\xe1\x84\x94|", 4},
        {"a zero byte", "a\0b\r\n", 5, 0, 70, "a\0b|", 4},
    };
    // Another name for the shared buffer; `big` holds the file's content at the same time, so the
    // two must stay separate.
    Bytes<512>& expected = small;
    for (const Row& row : rows) {
        out.row = row.what;
        big.clear();
        // The fill comes before the row's bytes. With 127 characters the CR after them is byte
        // 128, the last of the first buffer, and its LF has to be fetched with the next one to
        // count as part of the same line end.
        big.repeat('L', row.fill);
        big.add(row.bytes, row.length);
        // The expected lines, '*' standing for the `fill` characters.
        expected.clear();
        for (uint16_t i = 0; i < row.linesLength; ++i) {
            // The star saves writing out the fill in the table; all other characters are taken as
            // they are, a zero included.
            if (row.lines[i] == '*') expected.repeat('L', row.fill);
            else expected.add(&row.lines[i], 1);
        }
        if (!CHECK(put("Vestrik.004", big.data, big.length))) continue;
        TextFile f{};
        if (!CHECK_EQ(openTextFile(f, "Vestrik.004"), 0)) continue;
        Bytes<512> got;
        got.clear();
        // 208 bytes, more than the largest capacity of 200, so that line[row.capacity] is still
        // inside the array.
        uint8_t line[208];
        // A limit on the lines, so that a reader that never reports the end stops after 100 rounds
        // with a failed comparison and does not run for ever.
        for (int guard = 0; guard < 100; ++guard) {
            bool atEnd = false;
            if (!CHECK_EQ(textAtEnd(f, atEnd), 0) || atEnd) break;
            // Filled anew for each line, so that a byte written past the capacity can be seen,
            // whatever the line before left there.
            for (uint16_t i = 0; i < sizeof line; ++i) line[i] = 0xEE;
            // A value above any capacity in the table: if readLine did not set the length, the
            // next check but one would fail.
            uint16_t length = 0xFFFF;
            CHECK_EQ(readLine(f, line, row.capacity, length), 0);
            CHECK(length <= row.capacity);
            CHECK_EQ(line[row.capacity], 0xEE);  // nothing written past the capacity
            // The length is cut to the capacity before it is used, as a wrong length has been
            // reported by then and must not lead to reading beyond the array.
            got.add(line, length <= row.capacity ? length : row.capacity);
            got.add("|", 1);
        }
        CHECK_EQ(closeTextFile(f), 0);
        CHECK(got.length == expected.length && same(got.data, expected.data, got.length));
    }
    out.row = nullptr;
}

// The character 26 ends the text for good: after the first line the end is reported three times
// over, and reading there gives an empty line with the result 0, not an error.
void readingAtTheEndGivesEmptyLines(Outcome& out) {
    REQUIRE(put("Vestrik.004", BYTES("ab\x1a")));
    TextFile f{};
    REQUIRE_EQ(openTextFile(f, "Vestrik.004"), 0);
    uint8_t line[8];
    // Any value but the expected 2 will do; it shows that readLine sets the length.
    uint16_t length = 99;
    CHECK_EQ(readLine(f, line, 8, length), 0);
    CHECK_EQ(length, 2);
    for (int i = 0; i < 3; ++i) {
        bool atEnd = false;
        CHECK_EQ(textAtEnd(f, atEnd), 0);
        CHECK(atEnd);
        CHECK_EQ(readLine(f, line, 8, length), 0);
        CHECK_EQ(length, 0);
    }
    CHECK_EQ(closeTextFile(f), 0);
}

// A text written without a line end is continued by the next call, so the date and the five spaces
// form one line. The empty text adds nothing, not even a line end.
void writtenLinesEndInCrLf(Outcome& out) {
    TextFile f{};
    REQUIRE_EQ(createTextFile(f, "Vestrik.004"), 0);
    CHECK_EQ(writeText(f, TEXT(" Montag der 4.3.1996 um  8:05 Uhr")), 0);
    CHECK_EQ(writeTextLine(f, TEXT("     ")), 0);
    CHECK_EQ(writeTextLine(f, TEXT("Paßwort")), 0);
    CHECK_EQ(writeText(f, TEXT("")), 0);
    CHECK_EQ(closeTextFile(f), 0);
    // The ß is the single byte E1 in code page 437. The literal needs no split here, since the w
    // after it is not a hexadecimal digit.
    FILE_IS("Vestrik.004", BYTES(" Montag der 4.3.1996 um  8:05 Uhr     \r\nPa\xe1wort\r\n"));

    // Creating again empties it.
    REQUIRE_EQ(createTextFile(f, "Vestrik.004"), 0);
    CHECK_EQ(closeTextFile(f), 0);
    FILE_IS("Vestrik.004", BYTES(""));
}

// --- the lines a listing draws --------------------------------------------------------

// The last maxTailLines lines a reader of the text got, each cut to
// `width` (line i of the ring at i % maxTailLines), and how many.
struct Ring {
    // All lines read so far, which may be more than the ring keeps; line i is still there while
    // count - i is at most maxTailLines.
    uint16_t count;
    uint8_t lengths[maxTailLines];
    // 80 is the greatest width a case may ask for; a longer one would make readLine write beyond a
    // slot.
    uint8_t lines[maxTailLines][80];
};
Ring ring;
// The lines nextShownLines gives land in `big`, whose text is on the disk
// by then (the .COM program has no room for a buffer of their own).
uint8_t* const tail = big.data;
constexpr uint16_t tailRoom = maxTailLines * 80 + 8;
static_assert(sizeof big.data >= tailRoom, "big holds the lines of a group");

// After `skip` lines read, the groups of nextShownLines are those of a
// listing that reads every line in turn and keeps the last `count`: at each
// line that holds a bell (7) among its first `width` characters, the lines
// kept since the last group up to it; at the end, those after the last
// group. The reader ends at the end of the text. Returns the number of
// groups with a bell.
uint16_t expectGroupsAsReading(Outcome& out, uint16_t skip, uint8_t count, uint8_t width) {
    uint16_t bells = 0;
    TextFile f{}, reference{};
    if (!CHECK_EQ(openTextFile(f, "Vestrik.004"), 0)) return 0;
    if (!CHECK_EQ(openTextFile(reference, "Vestrik.004"), 0)) return 0;
    uint8_t line[80];
    uint16_t length;
    bool atEnd = false;
    for (uint16_t i = 0; i < skip; ++i) {
        CHECK_EQ(readLine(f, line, width, length), 0);
        CHECK_EQ(readLine(reference, line, width, length), 0);
    }
    CHECK_EQ(textAtEnd(f, atEnd), 0);  // as the review calls it: the buffer holds what follows
    bool taken = false;
    CHECK_EQ(beginShownLines(f, 7, count, width, taken), 0);
    if (!CHECK(taken)) return 0;
    uint16_t keep = count < maxTailLines ? count : maxTailLines;
    ring.count = 0;
    for (uint16_t group = 0; group < 1000; ++group) {
        // The reference's next group: the lines kept up to a bell or the end.
        uint16_t waiting = 0;
        bool bell = false;
        for (;;) {
            if (!CHECK_EQ(textAtEnd(reference, atEnd), 0) || atEnd) break;
            uint8_t* kept = ring.lines[ring.count % maxTailLines];
            if (!CHECK_EQ(readLine(reference, kept, width, length), 0)) break;
            ring.lengths[ring.count % maxTailLines] = static_cast<uint8_t>(length);
            ++ring.count;
            if (waiting < keep) ++waiting;
            for (uint16_t i = 0; i < length; ++i) bell = bell || kept[i] == 7;
            if (bell) break;
        }
        for (uint16_t i = 0; i < tailRoom; ++i) tail[i] = 0xEE;
        uint8_t lengths[maxTailLines];
        uint8_t got = 99;
        bool last = true;
        CHECK_EQ(nextShownLines(f, tail, lengths, got, last), 0);
        if (!CHECK(last == !bell) || !CHECK_EQ(got, waiting)) break;
        for (uint16_t i = 0; i < got; ++i) {
            uint16_t at = static_cast<uint16_t>((ring.count - got + i) % maxTailLines);
            CHECK(lengths[i] == ring.lengths[at] && same(tail + i * width, ring.lines[at], lengths[i]));
        }
        CHECK_EQ(tail[keep * width], 0xEE);  // nothing written past the room of `count` lines
        if (last) break;
        ++bells;
    }
    CHECK_EQ(textAtEnd(f, atEnd), 0);
    CHECK(atEnd);
    CHECK_EQ(readLine(f, line, width, length), 0);
    CHECK_EQ(length, 0);
    CHECK_EQ(closeTextFile(f), 0);
    CHECK_EQ(closeTextFile(reference), 0);
    return bells;
}

// The texts of the tail's table, by number; false past the last.
bool tailText(uint16_t number, Bytes<8600>& b) {
    constexpr uint16_t block = 4096;  // the size of the blocks the tail is read in
    b.clear();
    switch (number) {
    case 0: b.add(BYTES("abc\r\n")); break;
    case 1: b.add(BYTES("abc\r\ndef\r\n")); break;
    case 2: b.add(BYTES("abc\r\ndef")); break;
    case 3: b.add(BYTES("\r\n\r\nx\r\n")); break;
    case 4: b.add(BYTES("a\nb\r\nc\n")); break;
    case 5: b.add(BYTES("a\rb\r\n")); break;
    case 6: b.add(BYTES("a\n\rb\r\r\n\n")); break;
    case 7: b.add(BYTES("abcdef\r\nxy\r\n")); break;
    case 8: b.repeat('L', 300).add(BYTES("\r\nnext\r\n")); break;
    case 9: b.add(BYTES("ab\r\n\x1a" "junk\r\n")); break;
    case 10: b.add(BYTES("ab\x1a" "cd\r\n")); break;
    case 11: b.add(BYTES("ab\r\x1a" "\n")); break;
    case 12: b.add(BYTES("a\0b\r\n")); break;
    case 13: b.repeat('b', block - 1).add(BYTES("\r\nnext")); break;           // CR LF across two blocks
    case 14: b.repeat('b', block - 1).add(BYTES("\rnext\r")); break;           // a lone CR at a block's end
    case 15: b.repeat('b', block).add(BYTES("\x1a" "after\r\n")); break;      // the mark first in the second block
    case 16: b.repeat('b', block + 100).add(BYTES("x\r\n")).repeat('b', block); break;  // lines longer than a block
    case 17: b.add(BYTES("ab\r\ncd\x07" "ef\r\ngh\r\n")); break;                // a bell in a middle line
    case 18: b.add(BYTES("ab\r\n\x1a\x07\r\n")); break;                         // a bell after the end counts for nothing
    case 19: b.add(BYTES("\x07" "ab\r\ncd\r\n")); break;                          // a bell first
    case 20: b.add(BYTES("ab\r\ncd\x07")); break;                                // a bell last, no line end
    case 21: b.add(BYTES("abcdef\x07\r\nxy\r\n")); break;                       // a bell shown at width 70, not at 3
    case 22: b.add(BYTES("a\x07" "b\x07\r\n\x07\r\nc\x07\nd\r\n")); break;            // two in a line, lines in a row
    case 23: b.repeat('a', block - 5).add(BYTES("\r\n\x07")).repeat('c', 100).add(BYTES("\r\nz\r\n")); break;  // its line across a block's end
    case 24: b.add(BYTES("x\r\n\x07")).repeat('c', block + 100).add(BYTES("\r\nnext\r\n")); break;  // its line longer than a block
    case 25: b.repeat('a', block - 5).add(BYTES("\r\n\x07q\r\nnext\r\n")); break;     // its CR last in a block, the LF first in the next
    case 26:                                                                      // a bell in every line, after many lines
        for (uint16_t i = 0; i < 40; ++i) b.add(BYTES("line\r\n"));
        for (uint16_t i = 0; i < 30; ++i) b.add(BYTES("\x07n\r\n"));
        break;
    case 27: b.repeat('L', 200).add(BYTES("\r")).repeat('b', 90).add(BYTES("\x07\n")).repeat('c', 2 * block); break;  // a bell past the width, long lines
    default: return false;
    }
    return true;
}

void theShownLinesAreThoseOfReadingLineByLine(Outcome& out) {
    char label[4] = {'0', '0', 0, 0};
    for (uint16_t number = 0; tailText(number, big); ++number) {
        label[0] = static_cast<char>('0' + number / 10);
        label[1] = static_cast<char>('0' + number % 10);
        out.row = label;  // the text's number
        if (!CHECK(put("Vestrik.004", big.data, big.length))) continue;
        static const uint8_t counts[] = {1, 2, 24}, widths[] = {3, 70};
        for (uint16_t skip = 0; skip < 2; ++skip)
            for (uint8_t count : counts)
                for (uint8_t width : widths) expectGroupsAsReading(out, skip, count, width);
    }
    out.row = nullptr;
}

// Texts of random lines and line ends, long and short, some with a mark or
// bells somewhere, against reading line by line.
void theShownLinesOfRandomTexts(Outcome& out) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    uint16_t bellGroups = 0;
    for (int round = 0; round < 300; ++round) {
        big.clear();
        uint32_t size = next(3) == 0 ? next(40) : next(8500);
        while (big.length < size) {
            uint32_t pick = next(100);
            if (pick < 8) big.add("\r", 1);
            else if (pick < 14) big.add("\r\n", 2);
            else if (pick < 17) big.add("\n", 1);
            else big.repeat(static_cast<uint8_t>('a' + next(26)), 1);
        }
        if (big.length > 0 && next(4) == 0) big.data[next(big.length)] = 26;
        for (int bell = 0; bell < 3; ++bell)
            if (big.length > 0 && next(3) == 0) big.data[next(big.length)] = 7;
        uint16_t skip = static_cast<uint16_t>(next(3));
        uint8_t count = static_cast<uint8_t>(1 + next(40)), width = static_cast<uint8_t>(1 + next(80));
        if (!CHECK(put("Vestrik.004", big.data, big.length))) break;
        uint16_t before = out.failures;
        bellGroups += expectGroupsAsReading(out, skip, count, width);
        if (out.failures != before) {
            say(out, "  (in round ");
            sayNumber(out, static_cast<uint32_t>(round));
            say(out, ")\n");
            break;
        }
    }
    CHECK(bellGroups > 20);  // some texts hold bells
}

// --- appending -------------------------------------------------------------------------

// An end-of-file mark is a character 26 among the last 128 bytes that no
// line end (CR or LF) follows; the first such one ends the text. A mark that
// a complete line follows stays, with the line.
void appendingStartsAtTheFirst26OfTheLast128BytesThatNoLineEndFollows(Outcome& out) {
    // Each row: the file (`fill` dots first when fill is not 0, with 26 at
    // the positions given, and the bytes after them), and how many of its
    // bytes stay before "XY".
    struct Row {
        const char* what;
        uint16_t fill;
        // As 0 means none, a mark on the very first byte cannot be written in this way; the file
        // of 128 bytes after the loop covers that place.
        uint16_t marks[3];  // positions of 26 among the dots (0: none)
        uint16_t lineEndAt; // a LF among the dots there (0: none)
        const char* bytes;
        uint16_t length;
        // Counted from the file's start; a value equal to the whole size means that nothing is cut
        // off.
        uint16_t kept;
    };
    // With 200 bytes the last 128 begin at 72, so a 26 at 72 cuts and one at 71 does not. In the
    // last row the file has 203 bytes and they begin at 75: the mark at 50 is out of reach and the
    // one at 202 cuts.
    static const Row rows[] = {
        {"empty", 0, {}, 0, "", 0, 0},
        {"no 26", 0, {}, 0, "abc\r\n", 5, 5},
        {"26 at the end", 0, {}, 0, "abc\r\n\x1a", 6, 5},
        {"26 alone", 0, {}, 0, "\x1a", 1, 0},
        {"first of several 26", 0, {}, 0, "ab\x1a" "cd\x1a" "ef", 8, 2},
        {"26 in a short file's middle", 0, {}, 0, "ab\x1a" "cdef", 7, 2},
        {"26 before the last 128 bytes", 200, {50}, 0, "", 0, 200},
        {"26 at the first of the last 128 bytes", 200, {72}, 0, "", 0, 72},
        {"26 just before the last 128 bytes", 200, {71}, 0, "", 0, 200},
        {"only the one in the last 128 bytes counts", 200, {50, 150, 180}, 0, "", 0, 150},
        {"26 after the last line end", 0, {}, 0, "ab\r\n\x1a" "cd", 7, 4},
        {"26 before a complete line", 0, {}, 0, "ab\x1a" "cd\r\n", 7, 7},
        {"26 right before a line end", 0, {}, 0, "ab\x1a\r\n", 5, 5},
        {"26 before a line ended by a lone LF", 0, {}, 0, "ab\x1a" "cd\nef", 8, 8},
        {"26 before a line ended by a lone CR", 0, {}, 0, "ab\x1a" "cd\ref", 8, 8},
        {"two 26 after the last line end", 0, {}, 0, "ab\r\nc\x1a" "d\x1a" "e", 9, 5},
        {"a complete line between two 26", 0, {}, 0, "a\x1a" "b\r\nc\x1a" "d", 8, 6},
        {"two 26, each before a complete line", 0, {}, 0, "a\x1a" "b\r\nc\x1a" "d\r\n", 10, 10},
        {"the last line end lies before the last 128 bytes", 200, {150}, 40, "", 0, 150},
        {"a line end in the last 128 bytes after a 26 before them", 200, {50}, 0, "\r\n\x1a", 3, 202},
    };
    // Holds the old content while the file is written, and is then turned into the expected
    // content, so no second buffer is needed.
    Bytes<512>& before = small;
    for (const Row& row : rows) {
        out.row = row.what;
        before.clear();
        before.repeat('.', row.fill);
        for (uint16_t m : row.marks)
            if (m != 0) before.data[m] = 26;
        // Set over a dot like the marks, so the length stays the same.
        if (row.lineEndAt != 0) before.data[row.lineEndAt] = '\n';
        before.add(row.bytes, row.length);
        if (!CHECK(put("Logbuch.log", before.data, before.length))) continue;
        TextFile f{};
        if (!CHECK_EQ(openForAppend(f, "Logbuch.log"), 0)) continue;
        CHECK_EQ(writeText(f, TEXT("XY")), 0);
        CHECK_EQ(closeTextFile(f), 0);
        // Cutting the length keeps the first `kept` bytes as they are; XY then goes over what
        // followed them. The file on the disk was written before this.
        before.length = row.kept;
        before.add("XY", 2);
        FILE_IS("Logbuch.log", before.data, before.length);
    }
    // A file of exactly 128 bytes, its first byte a 26.
    out.row = "a file of exactly 128 bytes";
    before.clear();
    // The size equals the stretch that is searched, so the search has to begin at byte 0. All 128
    // bytes go, and XY is the whole file.
    before.repeat(26, 1).repeat('a', 127);
    REQUIRE(put("Logbuch.log", before.data, before.length));
    TextFile f{};
    REQUIRE_EQ(openForAppend(f, "Logbuch.log"), 0);
    CHECK_EQ(writeText(f, TEXT("XY")), 0);
    CHECK_EQ(closeTextFile(f), 0);
    FILE_IS("Logbuch.log", BYTES("XY"));
    out.row = nullptr;
}

// What was written since openForAppend is taken back, also once the file
// has been closed, and what a mark had cut off comes back with it.
void cancellingAnAppendLeavesTheFileAsItWas(Outcome& out) {
    // One row is the old content and whether the file is closed before the append is cancelled.
    // After cancelling, the file must hold the row's bytes again, whatever had been cut off at the
    // opening.
    struct Row {
        const char* what;
        const char* bytes;
        uint16_t length;
        bool closeFirst;
    };
    static const Row rows[] = {
        {"no mark", "line\r\nopen", 10, false},
        {"no mark, closed", "line\r\nopen", 10, true},
        {"a mark cut off with what follows it", "line\r\n\x1a" "junk\x1a", 12, false},
        {"a mark, closed", "line\r\n\x1a" "junk", 11, true},
        {"a mark kept before a complete line", "a\x1a" "b\r\n", 5, false},
        {"empty", "", 0, true},
    };
    for (const Row& row : rows) {
        out.row = row.what;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row.bytes);
        if (!CHECK(put("Logbuch.log", bytes, row.length))) continue;
        TextFile f{};
        if (!CHECK_EQ(openForAppend(f, "Logbuch.log"), 0)) continue;
        CHECK_EQ(writeTextLine(f, TEXT("an entry")), 0);
        // Left without a line end, as an entry that broke off halfway.
        CHECK_EQ(writeText(f, TEXT("half of the next")), 0);
        if (row.closeFirst) CHECK_EQ(closeTextFile(f), 0);
        // Called on the same TextFile also after its closing, so closing must leave in it what is
        // needed to find the file and the bytes cut off.
        cancelAppend(f);
        FILE_IS("Logbuch.log", bytes, row.length);
        bool atEnd;
        CHECK_EQ(textAtEnd(f, atEnd), 6);  // closed
    }
    out.row = nullptr;
    // A file that openOrCreateForAppend made is emptied again.
    TextFile f{};
    REQUIRE_EQ(openOrCreateForAppend(f, "Vestrik.004"), 0);
    CHECK_EQ(writeTextLine(f, TEXT("an entry")), 0);
    cancelAppend(f);
    // The file stays, with no bytes in it; cancelling does not delete what the opening created.
    FILE_IS("Vestrik.004", BYTES(""));
}

// Nothing is written between opening and closing, so the cut cannot depend on a write. Both marks
// go, as the first of them has no line end after it.
void appendingWithoutWritingStillCutsAt26(Outcome& out) {
    REQUIRE(put("Vestrik.004", BYTES("line\r\n\x1a\x1a")));
    TextFile f{};
    REQUIRE_EQ(openForAppend(f, "VESTRIK.004"), 0);
    CHECK_EQ(closeTextFile(f), 0);
    FILE_IS("Vestrik.004", BYTES("line\r\n"));
}

// --- search ------------------------------------------------------------------------------

uint16_t searched(const char* name, const PathText& list, Name& found) {
    // Runs searchFile and hands its answer back in two forms: the text in `found`, and the length
    // as the result.
    PathText result;
    // The text is filled with x and the length set to 65535, so that a result the search does not
    // set cannot pass for an empty one.
    for (char& c : result.text) c = 'x';
    result.length = 0xFFFF;
    searchFile(name, list, result);
    uint16_t i = 0;
    for (; i < result.length && i + 1u < sizeof found.text; ++i) found.text[i] = result.text[i];
    found.text[i] = 0;
    // The length given and the closing zero must agree. If they do not, the result is 65535, which
    // matches no expected length and so fails the caller's check.
    return textLength(result.text) == result.length ? result.length : 0xFFFF;
}

// Turns a list in the portable form into the PathText that searchFile takes; `@` becomes the
// directory the case runs in.
PathText listOf(const char* portable) {
    Name n = named(portable);
    PathText list;
    list.length = textLength(n.text);
    // Up to and including the length, so that the closing zero is copied too.
    for (uint16_t i = 0; i <= list.length; ++i) list.text[i] = n.text[i];
    return list;
}

// One row is the name looked for, the list, and the path that must come out, or "" for nothing
// found. The result has to be spelt as it was put together, not as the file is spelt on the disk.
void searchTriesTheBareNameThenEachListEntry(Outcome& out) {
    // In this order, since two must exist before the directory in it. Two of them bear the name of
    // a data file: Vestrik.003 in the current directory and in two, which the search must pass
    // over to reach the file in three.
    static const char* const directories[] = {"one", "two", "three", "Vestrik.003", "two/Vestrik.003"};
    for (const char* d : directories) REQUIRE(makeDirectory(named(d).text));
    static const char* const files[] = {"Vestrik.001", "one/Vestrik.001", "two/Vestrik.002", "three/Vestrik.002",
                                        "three/VESTRIK.003"};
    for (const char* f : files) REQUIRE(put(f, BYTES("")));
    struct Row {
        const char* name;
        const char* list;
        const char* found;  // written as the list is
    };
    static const Row rows[] = {
        {"Vestrik.001", "@/one", "Vestrik.001"},  // the current directory comes first
        {"VESTRIK.001", "", "VESTRIK.001"},       // the name as tried
        {"Vestrik.002", "", ""},                  // no list: only the current directory
        {"Vestrik.002", "@/one|@/two|@/three", "@/two/Vestrik.002"},
        {"Vestrik.002", "@/three|@/two", "@/three/Vestrik.002"},
        {"Vestrik.002", "@/two/", "@/two/Vestrik.002"},  // no second separator
        {"Vestrik.002", "||@/one||@/two|", "@/two/Vestrik.002"},  // empty entries skipped
        {"Vestrik.002", "one|two", "two/Vestrik.002"},  // relative entries
        {"Vestrik.003", "@/two|@/three", "@/three/Vestrik.003"},  // a directory of that name does not count
        {"Vestrik.003", "@/two", ""},
        {"Vestrik.004", "@/one|@/two|@/three", ""},
        {"Vestrik.002", "@/none|@/Vestrik.001|@/two", "@/two/Vestrik.002"},
        {"", "@/one", ""},
    };
    for (const Row& row : rows) {
        // The list and not the name labels the row; several rows share a name.
        out.row = row.list;
        Name found;
        uint16_t length = searched(row.name, listOf(row.list), found);
        Name wanted = named(row.found);
        CHECK_EQ(length, textLength(wanted.text));
        // The comparison of the lengths stands first, so that with a wrong length, such as 65535,
        // `same` is not called and reads nothing beyond the texts.
        CHECK(length == textLength(wanted.text) &&
              same(reinterpret_cast<const uint8_t*>(found.text), reinterpret_cast<const uint8_t*>(wanted.text),
                   length));
    }
    out.row = nullptr;
}

// Sets the length by hand while the text behind it stays, so that a search that goes on to the
// closing zero and not to the length would be found out.
void searchReadsTheListOnlyUpToItsLength(Outcome& out) {
    REQUIRE(makeDirectory("two"));
    REQUIRE(put("two/Vestrik.002", BYTES("")));
    Name two = named("@/two");
    PathText list = listOf("@/two|@/elsewhere");
    Name found;
    list.length = static_cast<uint16_t>(textLength(two.text) - 1);  // ".../tw": the rest is not part of the list
    CHECK_EQ(searched("Vestrik.002", list, found), 0);
    // Now exactly the first entry. The separator and the second entry still follow in the text but
    // lie outside the list.
    list.length = textLength(two.text);
    Name wanted = named("@/two/Vestrik.002");
    uint16_t length = searched("Vestrik.002", list, found);
    CHECK(length == textLength(wanted.text) &&
          same(reinterpret_cast<const uint8_t*>(found.text), reinterpret_cast<const uint8_t*>(wanted.text), length));
}

}  // namespace

// --- the table -------------------------------------------------------------------------

#define CASE(function, where, needsAttributes) {#function, Where::where, needsAttributes, function}
const Case cases[] = {
    CASE(openingsGiveDosErrorNumbers, both, false),
    CASE(readOnlyFileOpensOnlyForReading, both, true),
    CASE(writingThroughAReadingHandleIsRefused, both, false),
    CASE(handlesThatAreNotOpenGiveSix, both, false),
    CASE(runningOutOfHandlesGives4AndClosingGivesThemBack, both, false),
    CASE(namesMatchWhateverCaseTheFileHas, both, false),
    CASE(exactSpellingWinsOverAnotherCase, linuxOnly, false),
    CASE(aNameInADirectoryMatchesInAnyCase, both, false),
    CASE(aDirectoryIsNotMatchedInAnotherCase, linuxOnly, false),
    CASE(fileExistsOnlyForFiles, both, false),
    CASE(askingForSeveralNamesAtOnceAnswersAsAskingEachAlone, both, false),
    CASE(lookingUpAnEntryTellsFilesTheirSizeAndOtherKinds, both, false),
    CASE(hiddenAndSystemFilesAreLookedUpButDoNotExist, dosOnly, true),
    CASE(hiddenFilesAreEmptiedInPlaceAndAppendedTo, dosOnly, true),
    CASE(recordsAreReadWholeOrFailWith100, both, false),
    CASE(createEmptiesAndWritesExactRecords, both, false),
    CASE(seekAndTruncateWorkInWholeRecords, both, false),
    CASE(readingFromTheLastGroupGivesWhatReadingEverythingGives, both, false),
    CASE(copyingTheRestOfAFile, both, false),
    CASE(renamingAndDeletingFiles, both, false),
    CASE(changingTheDirectory, both, false),
    CASE(linesAreReadUpToTheirEnd, both, false),
    CASE(readingAtTheEndGivesEmptyLines, both, false),
    CASE(writtenLinesEndInCrLf, both, false),
    CASE(theShownLinesAreThoseOfReadingLineByLine, both, false),
    CASE(theShownLinesOfRandomTexts, both, false),
    CASE(appendingStartsAtTheFirst26OfTheLast128BytesThatNoLineEndFollows, both, false),
    CASE(cancellingAnAppendLeavesTheFileAsItWas, both, false),
    CASE(appendingWithoutWritingStillCutsAt26, both, false),
    CASE(searchTriesTheBareNameThenEachListEntry, both, false),
    CASE(searchReadsTheListOnlyUpToItsLength, both, false),
};
#undef CASE
// Follows from the table, so a new case needs no other change than its line there.
const uint16_t caseCount = sizeof cases / sizeof cases[0];

// Makes an Outcome ready for use: say relies on `used` and startFailure on `row` being set.
void clear(Outcome& out) {
    out.checks = 0;
    out.failures = 0;
    out.row = nullptr;
    out.used = 0;
    out.text[0] = 0;
}

// Runs the case whatever its entry says about the platform and the attributes; the caller has to
// look at those two first. The counts and the report in `out` are those of this case alone.
void runCase(const Case& c, Outcome& out) {
    clear(out);
    c.run(out);
}

}  // namespace filecases
