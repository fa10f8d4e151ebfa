// The service sequence (see service_sequence.h).
#include "tests/shared/service_sequence.h"
#include "src/base/decimal.h"

#include "src/platform/system.h"

namespace {

// Filled by the helpers below up to used. Once it is full, further bytes are dropped without an
// error, so used never exceeds reportCapacity.
uint8_t report[reportCapacity];
uint16_t used;

void put(const char* text) {
    for (uint16_t i = 0; text[i] != 0 && used < reportCapacity; ++i) report[used++] = static_cast<uint8_t>(text[i]);
}

void putBytes(const uint8_t* bytes, uint16_t length) {
    for (uint16_t i = 0; i < length && used < reportCapacity; ++i) report[used++] = bytes[i];
}

void putNumber(uint32_t n) {
    // Ten digits for the largest 32-bit number, 4294967295, and the zero at which put stops.
    char text[11];
    decimalText(n, text);
    put(text);
}

// One line "label result".
void line(const char* label, uint32_t result) {
    put(label);
    put(" ");
    putNumber(result);
    put("\r\n");
}

void lineText(const char* label, uint16_t result, const uint8_t* bytes, uint16_t length) {
    put(label);
    put(" ");
    putNumber(result);
    put(" [");
    putBytes(bytes, length);
    put("]\r\n");
}

// A file of exactly these bytes, written as one record.
void makeFile(const char* name, const char* bytes, uint16_t length) {
    // The record size is the whole file length, so a single writeRecord writes everything. The
    // three results go into the report too, which means each call adds three lines.
    RecordFile f;
    line("make", createRecordFile(f, name, length));
    line("make-write", writeRecord(f, reinterpret_cast<const uint8_t*>(bytes)));
    line("make-close", closeRecordFile(f));
}

const uint8_t* asBytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// capacity must not exceed 16, the size of both buffers. The loop ends at the end of the text or
// after 12 lines, so a text that never reports its end cannot hang the run.
void readAllLines(const char* name, uint16_t capacity) {
    TextFile t;
    line("text-open", openTextFile(t, name));
    for (int n = 0; n < 12; ++n) {
        bool atEnd = false;
        uint16_t r = textAtEnd(t, atEnd);
        // Error and flag share one number, with the flag as the last digit: 1 is no error at the
        // end, 20 would be error 2 before the end.
        line("text-at-end", r * 10u + (atEnd ? 1 : 0));
        if (atEnd) break;
        uint8_t buffer[16];
        uint16_t length = 0;
        r = readLine(t, buffer, capacity, length);
        lineText("text-line", r, buffer, length);
    }
    // Reading on at the end: an empty line, no error.
    uint8_t buffer[16];
    // Starts nonzero, so an empty line in the report shows that readLine set the length itself.
    uint16_t length = 99;
    uint16_t r = readLine(t, buffer, capacity, length);
    lineText("text-line-after-end", r, buffer, length);
    line("text-close", closeTextFile(t));
}

// Writes the platform's separator as '/', so that the same path gives the same bytes in both
// reports.
void pathLine(const char* label, const PathText& p, char separator) {
    put(label);
    put(" [");
    for (uint16_t i = 0; i < p.length; ++i) {
        char c = p.text[i] == separator ? '/' : p.text[i];
        // When the report is full, the last byte is overwritten (index 2999) and used stays at
        // 3000.
        report[used < reportCapacity ? used++ : used - 1] = static_cast<uint8_t>(c);
    }
    put("]\r\n");
}

PathText value;
PathText found;
char name[32];

}  // namespace

void runServiceSequence(char separator) {
    used = 0;
    uint8_t record[3];

    // Records: create, write, read back, the end, a read past it.
    RecordFile f;
    line("create", createRecordFile(f, "REC.DAT", 3));
    line("write", writeRecord(f, asBytes("abc")));
    line("write", writeRecord(f, asBytes("def")));
    line("write", writeRecord(f, asBytes("ghi")));
    line("close", closeRecordFile(f));
    line("close-again", closeRecordFile(f));
    line("open", openRecordFile(f, "rec.dat", 3));  // names without regard to case
    // Three records but four rounds, so the last one reads past the end. The record's bytes are
    // shown only after a successful read.
    for (int i = 0; i < 4; ++i) {
        bool atEnd = true;
        line("at-end", recordAtEnd(f, atEnd) * 10u + (atEnd ? 1 : 0));
        uint16_t r = readRecord(f, record);
        lineText("read", r, record, r == 0 ? 3 : 0);
    }
    // Overwrite the second record, cut the file after it.
    line("seek", seekRecord(f, 1));
    // Record 1 starts at byte 3, so this replaces "def" and leaves the position at 6. The
    // truncation then drops "ghi", and "abcXYZ" remains.
    line("write", writeRecord(f, asBytes("XYZ")));
    line("truncate", truncateRecordFile(f));
    bool atEnd = false;
    line("at-end", recordAtEnd(f, atEnd) * 10u + (atEnd ? 1 : 0));
    line("close", closeRecordFile(f));

    // A record cut short by the end of the file.
    makeFile("R7.DAT", "1234567", 7);
    // Seven bytes in records of 3 make two whole records and a single byte left for the third
    // read.
    line("open", openRecordFileForReading(f, "R7.DAT", 3));
    for (int i = 0; i < 3; ++i) {
        uint16_t r = readRecord(f, record);
        lineText("read", r, record, r == 0 ? 3 : 0);
    }
    // Only failure or success is reported here, not the error number, so the reports still agree
    // where the platforms' numbers differ.
    line("write-read-only", writeRecord(f, asBytes("abc")) != 0 ? 1 : 0);
    line("close", closeRecordFile(f));

    // Opens that fail; a handle never opened.
    line("open-missing", openRecordFile(f, "NONE.DAT", 3));
    // The path is put together by hand because the separator is known only at run time. NODIR, the
    // separator, X.DAT and the final zero take 12 of the 32 bytes.
    int n = 0;
    for (const char* p = "NODIR"; *p; ++p) name[n++] = *p;
    name[n++] = separator;
    for (const char* p = "X.DAT"; *p; ++p) name[n++] = *p;
    name[n] = 0;
    line("open-no-path", openRecordFile(f, name, 3));
    line("open-directory", openRecordFile(f, "SUBDIR", 3) != 0 ? 1 : 0);
    RecordFile zeroed{};
    line("read-unopened", readRecord(zeroed, record));
    line("write-unopened", writeRecord(zeroed, record));
    line("close-unopened", closeRecordFile(zeroed));
    TextFile unopened{};
    line("text-write-unopened", writeTextLine(unopened, TextView{asBytes("x"), 1}));

    // Text files: lines written, read back at most 4 characters a line.
    TextFile t;
    line("text-create", createTextFile(t, "T.TXT"));
    line("text-write-line", writeTextLine(t, TextView{asBytes("eins"), 4}));
    // Adds no line end, so this text, the empty one and the empty writeTextLine after them
    // together form the single line "zwei".
    line("text-write", writeText(t, TextView{asBytes("zwei"), 4}));
    line("text-write-empty", writeText(t, TextView{asBytes(""), 0}));
    line("text-write-line", writeTextLine(t, TextView{asBytes(""), 0}));
    line("text-write-line", writeTextLine(t, TextView{asBytes("dreizehn"), 8}));
    line("text-close", closeTextFile(t));
    readAllLines("T.TXT", 4);

    // Every kind of line end, and a character 26 that ends the text.
    makeFile("LE.TXT", "a\r\nb\nc\rd\r\n\r\n\x1a" "after\r\n", 19);
    readAllLines("LE.TXT", 8);
    makeFile("NOEND.TXT", "last line without end", 21);
    // The line has 21 characters and the capacity is 16, so it does not fit in one buffer.
    readAllLines("NOEND.TXT", 16);
    makeFile("EMPTY.TXT", "", 0);
    readAllLines("EMPTY.TXT", 16);

    // Appending: after a 26 in the last 128 bytes the text is cut there;
    // a 26 further back is text; no 26 at all: at the end.
    makeFile("A1.TXT", "Zeile\r\n\x1a\x1aRest", 13);
    char long200[200];
    for (int i = 0; i < 200; ++i) long200[i] = static_cast<char>('a' + i % 26);
    // The last 128 of 200 bytes begin at index 72, so a 26 at index 10 lies before them and counts
    // as text.
    long200[10] = 26;
    makeFile("A2.TXT", long200, 200);
    // Puts back the letter the pattern had at index 10 ('a' + 10), leaving the 26 at index 72 as
    // the only one in A3.TXT.
    long200[10] = 'k';
    long200[72] = 26;  // the first byte of the last 128
    makeFile("A3.TXT", long200, 200);
    makeFile("A4.TXT", "ohne Ende", 9);
    const char* appended[] = {"A1.TXT", "A2.TXT", "A3.TXT", "A4.TXT", "EMPTY.TXT"};
    // The appended files are not read back here; only the results of the calls are reported, and
    // the files stay in the directory for comparison.
    for (const char* a : appended) {
        line("append-open", openForAppend(t, a));
        line("append-write", writeTextLine(t, TextView{asBytes("neu"), 3}));
        line("append-close", closeTextFile(t));
    }
    line("append-missing", openForAppend(t, "NONE.TXT"));

    // Existence, environment, search.
    line("exists-file", fileExists("REC.DAT") ? 1 : 0);
    line("exists-lower-case", fileExists("rec.dat") ? 1 : 0);
    line("exists-missing", fileExists("NONE.DAT") ? 1 : 0);
    line("exists-directory", fileExists("SUBDIR") ? 1 : 0);
    // Asks in lower case for the variable that is set as VTEST.
    environmentValue("vtest", value);
    pathLine("environment", value, separator);
    environmentValue("VNONE", value);
    pathLine("environment-missing", value, separator);
    environmentValue("VLIST", value);
    // DIRONE comes before SUBDIR in the list but holds FOUND.DAT as a directory, so this tries
    // whether the search passes over it to the file in SUBDIR. value must keep the list for the
    // next two searches.
    searchFile("FOUND.DAT", value, found);
    pathLine("search", found, separator);
    searchFile("REC.DAT", value, found);
    pathLine("search-here", found, separator);
    searchFile("NOWHERE.DAT", value, found);
    pathLine("search-missing", found, separator);
    PathText empty{};
    searchFile("FOUND.DAT", empty, found);
    pathLine("search-empty-list", found, separator);

    // The number is taken before this line is added, so it does not count the line's own bytes.
    line("report-bytes", used);
    RecordFile out;
    // used now includes the line above, and as the record size it makes the whole report one
    // record. These last results are not reported, as the report is already complete.
    createRecordFile(out, "REPORT.TXT", used);
    writeRecord(out, report);
    closeRecordFile(out);
}
