// The POSIX files, environment and file search of the host platform: error
// numbers, DOS-style names, records, text lines, the character-26 rule of
// appending, and the search along a directory list.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "src/platform/system.h"
#include "tests/unit/fixture.h"

namespace {

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    DIR* d = opendir(directory.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

PathText pathText(const std::string& s) {
    PathText p{};
    size_t n = std::min(s.size(), sizeof p.text - 1);
    memcpy(p.text, s.data(), n);
    p.text[n] = 0;
    p.length = static_cast<uint16_t>(n);
    return p;
}

// Every test runs in a scratch directory of its own, which is the current
// directory while it runs.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        char pattern[] = "/tmp/vestrik-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
    }
    void TearDown() override {
        for (const std::string& f : immutable_) system(("chattr -i '" + f + "' 2>/dev/null").c_str());
        if (!previous_.empty()) chdir(previous_.c_str());
        if (!scratch_.empty()) system(("rm -rf '" + scratch_ + "'").c_str());
    }
    // Makes `name` unwritable even for root; false when this system cannot.
    bool makeReadOnly(const std::string& name) {
        std::string full = scratch_ + "/" + name;
        if (geteuid() != 0) return chmod(name.c_str(), 0444) == 0;
        if (system(("chattr +i '" + full + "' 2>/dev/null").c_str()) != 0) return false;
        immutable_.push_back(full);
        return true;
    }
    std::string scratch_;
    std::string previous_;
    std::vector<std::string> immutable_;
};

// The record file's position, as recordAtEnd and the reads see it: the
// records from there to the end are what is left to read.
void FileOffsetCheck(RecordFile& f, uint64_t expected) {
    EXPECT_EQ(static_cast<uint64_t>(lseek(f.handle, 0, SEEK_CUR)), expected);
}

// --- error numbers ------------------------------------------------------------------

enum class Op { OpenRw, OpenRead, CreateRecord, OpenText, CreateText, Append };

const char* opName(Op op) {
    switch (op) {
    case Op::OpenRw: return "openRecordFile";
    case Op::OpenRead: return "openRecordFileForReading";
    case Op::CreateRecord: return "createRecordFile";
    case Op::OpenText: return "openTextFile";
    case Op::CreateText: return "createTextFile";
    case Op::Append: return "openForAppend";
    }
    return "?";
}

// Runs the opening, closes what opened, and gives the opening's result.
uint16_t runOpen(Op op, const char* name) {
    RecordFile r{};
    TextFile t{};
    uint16_t result = 0;
    bool record = false;
    switch (op) {
    case Op::OpenRw: result = openRecordFile(r, name, 3); record = true; break;
    case Op::OpenRead: result = openRecordFileForReading(r, name, 3); record = true; break;
    case Op::CreateRecord: result = createRecordFile(r, name, 3); record = true; break;
    case Op::OpenText: result = openTextFile(t, name); break;
    case Op::CreateText: result = createTextFile(t, name); break;
    case Op::Append: result = openForAppend(t, name); break;
    }
    if (result == 0) {
        uint16_t closed = record ? closeRecordFile(r) : closeTextFile(t);
        EXPECT_EQ(closed, 0) << opName(op) << " " << name;
    }
    return result;
}

TEST_F(FilesTest, OpeningsGiveDosErrorNumbers) {
    ASSERT_EQ(mkdir("Vestrik.002", 0755), 0);
    put("plain", "abc");
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "Logbuch.null"), 0);
    ASSERT_EQ(symlink("/dev/zero", "Vestrik.zero"), 0);
    struct Case {
        Op op;
        const char* name;
        uint16_t expected;
    };
    const Case cases[] = {
        // missing file
        {Op::OpenRw, "Vestrik.001", 2},
        {Op::OpenRead, "Vestrik.001", 2},
        {Op::OpenText, "Vestrik.004", 2},
        {Op::Append, "Logbuch.log", 2},
        {Op::OpenRw, "", 2},
        // missing directory, or a file where a directory should be
        {Op::OpenRw, "nodir/Vestrik.001", 3},
        {Op::OpenRead, "nodir/Vestrik.001", 3},
        {Op::CreateRecord, "nodir/Vestrik.003", 3},
        {Op::CreateText, "nodir/Vestrik.004", 3},
        {Op::Append, "nodir/Logbuch.log", 3},
        {Op::OpenText, "plain/x", 3},
        {Op::CreateText, "plain/x", 3},
        // a directory of that name
        {Op::OpenRw, "Vestrik.002", 5},
        {Op::OpenRead, "Vestrik.002", 5},
        {Op::CreateRecord, "Vestrik.002", 5},
        {Op::OpenText, "Vestrik.002", 5},
        {Op::CreateText, "Vestrik.002", 5},
        {Op::Append, "Vestrik.002", 5},
        {Op::OpenRead, "vestrik.002", 5},  // found by its name in another case
        // a FIFO is no file and must not block the open
        {Op::OpenText, "pipe", 5},
        {Op::OpenRw, "pipe", 5},
        {Op::Append, "pipe", 5},
        // nor is a device: /dev/null would swallow every entry, /dev/zero
        // would never end
        {Op::OpenRw, "Logbuch.null", 5},
        {Op::OpenRead, "Logbuch.null", 5},
        {Op::CreateRecord, "Logbuch.null", 5},
        {Op::OpenText, "Logbuch.null", 5},
        {Op::CreateText, "Logbuch.null", 5},
        {Op::Append, "Logbuch.null", 5},
        {Op::OpenRw, "Vestrik.zero", 5},
        {Op::OpenRead, "Vestrik.zero", 5},
        {Op::OpenText, "Vestrik.zero", 5},
        {Op::Append, "Vestrik.zero", 5},
        {Op::OpenText, "/dev/zero", 5},
        {Op::OpenText, "/dev/tty", 5},
        // a plain file opens every way
        {Op::OpenRw, "plain", 0},
        {Op::OpenRead, "plain", 0},
        {Op::OpenText, "plain", 0},
        {Op::Append, "plain", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOpen(c.op, c.name), c.expected) << opName(c.op) << "(\"" << c.name << "\")";
    EXPECT_EQ(slurp("plain"), "abc");
}

TEST_F(FilesTest, ReadOnlyFileOpensOnlyForReading) {
    put("Vestrik.001", "\x03" "123");
    if (!makeReadOnly("Vestrik.001"))
        GTEST_SKIP() << "cannot make a file unwritable for root here (chattr +i failed)";
    EXPECT_EQ(runOpen(Op::OpenRw, "Vestrik.001"), 5);
    EXPECT_EQ(runOpen(Op::CreateRecord, "Vestrik.001"), 5);
    EXPECT_EQ(runOpen(Op::CreateText, "Vestrik.001"), 5);
    EXPECT_EQ(runOpen(Op::Append, "Vestrik.001"), 5);
    EXPECT_EQ(runOpen(Op::OpenRead, "Vestrik.001"), 0);
    EXPECT_EQ(runOpen(Op::OpenText, "VESTRIK.001"), 0);
    EXPECT_EQ(slurp("Vestrik.001"), "\x03" "123");
}

TEST_F(FilesTest, AFileWithoutWritePermissionIsReadOnlyAlsoForRoot) {
    // As DOS's read-only attribute: chmod alone is enough, whoever runs it.
    put("Vestrik.001", "\x03" "123");
    ASSERT_EQ(chmod("Vestrik.001", 0444), 0);
    for (Op op : {Op::OpenRw, Op::CreateRecord, Op::CreateText, Op::Append})
        EXPECT_EQ(runOpen(op, "Vestrik.001"), 5) << opName(op);
    EXPECT_EQ(runOpen(Op::OpenRead, "Vestrik.001"), 0);
    EXPECT_EQ(slurp("Vestrik.001"), "\x03" "123");
    // One write permission bit is enough to count as writable.
    ASSERT_EQ(chmod("Vestrik.001", 0464), 0);
    EXPECT_EQ(runOpen(Op::OpenRw, "Vestrik.001"), geteuid() == 0 ? 0 : 5);
}

TEST_F(FilesTest, WritingThroughAReadingHandleIsRefused) {
    put("Vestrik.003", "\x02" "05\x02" "00");
    RecordFile f{};
    ASSERT_EQ(openRecordFileForReading(f, "Vestrik.003", 3), 0);
    const uint8_t record[3] = {2, '9', '9'};
    EXPECT_EQ(writeRecord(f, record), 5);
    EXPECT_EQ(truncateRecordFile(f), 5);
    EXPECT_EQ(closeRecordFile(f), 0);
    TextFile t{};
    ASSERT_EQ(openTextFile(t, "Vestrik.003"), 0);
    EXPECT_EQ(writeText(t, TEXT("x")), 5);
    EXPECT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(slurp("Vestrik.003"), std::string("\x02" "05\x02" "00", 6));
}

TEST_F(FilesTest, HandlesThatAreNotOpenGiveSix) {
    put("Vestrik.003", "\x02" "05\x02" "00");
    uint8_t record[3];
    bool atEnd;
    uint16_t length;

    RecordFile r{};  // zeroed, never opened: its handle must not reach descriptor 0
    EXPECT_EQ(readRecord(r, record), 6);
    EXPECT_EQ(closeRecordFile(r), 6);

    ASSERT_EQ(openRecordFile(r, "Vestrik.003", 3), 0);
    ASSERT_EQ(closeRecordFile(r), 0);
    EXPECT_EQ(closeRecordFile(r), 6);
    EXPECT_EQ(readRecord(r, record), 6);
    EXPECT_EQ(writeRecord(r, record), 6);
    EXPECT_EQ(recordAtEnd(r, atEnd), 6);
    EXPECT_EQ(seekRecord(r, 0), 6);
    EXPECT_EQ(truncateRecordFile(r), 6);

    TextFile t{};
    EXPECT_EQ(writeText(t, TEXT("x")), 6);
    EXPECT_EQ(writeTextLine(t, TEXT("")), 6);
    EXPECT_EQ(readLine(t, record, 3, length), 6);
    EXPECT_EQ(textAtEnd(t, atEnd), 6);
    EXPECT_EQ(closeTextFile(t), 6);

    // A failed open leaves a handle that is refused too.
    ASSERT_EQ(openTextFile(t, "missing"), 2);
    EXPECT_EQ(textAtEnd(t, atEnd), 6);
    EXPECT_EQ(closeTextFile(t), 6);
}

// A test's clean-up may close descriptors of a run that ended with files
// open; the next file that gets the same number is read and appended to as
// itself, from its own start and end.
TEST_F(FilesTest, ADescriptorClosedBehindTheFilesBackServesTheNextFileAsItself) {
    put("Vestrik.003", "\x02" "05" "\x02" "00");
    put("Logbuch.log", "one\r\n");
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Vestrik.003", 3), 0);
    uint8_t record[3];
    ASSERT_EQ(readRecord(f, record), 0);
    ASSERT_EQ(readRecord(f, record), 0);
    ASSERT_EQ(close(f.handle), 0);

    TextFile t{};
    ASSERT_EQ(openForAppend(t, "Logbuch.log"), 0);
    ASSERT_EQ(t.handle, f.handle);
    ASSERT_EQ(writeTextLine(t, TEXT("two")), 0);
    ASSERT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(slurp("Logbuch.log"), "one\r\ntwo\r\n");

    ASSERT_EQ(openRecordFileForReading(f, "Vestrik.003", 3), 0);
    ASSERT_EQ(close(f.handle), 0);
    ASSERT_EQ(openTextFile(t, "Logbuch.log"), 0);
    ASSERT_EQ(t.handle, f.handle);
    uint8_t line[16];
    uint16_t length;
    ASSERT_EQ(readLine(t, line, 16, length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), length), "one");
    ASSERT_EQ(readLine(t, line, 16, length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), length), "two");
    bool atEnd = false;
    ASSERT_EQ(textAtEnd(t, atEnd), 0);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(closeTextFile(t), 0);
}

TEST_F(FilesTest, RunningOutOfHandlesGives4AndClosingGivesThemBack) {
    put("Vestrik.001", "\x01" "1");
    ASSERT_EQ(mkdir("Vestrik.002", 0755), 0);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<RecordFile> open;
    uint16_t failure = 0;
    for (int i = 0; i < 100 && failure == 0; ++i) {
        RecordFile f{};
        failure = openRecordFileForReading(f, "Vestrik.001", 2);
        if (failure == 0) open.push_back(f);
    }
    for (RecordFile& f : open) EXPECT_EQ(closeRecordFile(f), 0);
    // Opening and closing many times after that leaks nothing.
    uint16_t later = 0;
    for (int i = 0; i < 200 && later == 0; ++i) {
        RecordFile f{};
        TextFile t{};
        later = openRecordFileForReading(f, "Vestrik.001", 2);
        if (later == 0) later = closeRecordFile(f);
        if (later == 0) later = openForAppend(t, "Vestrik.001");
        if (later == 0) later = closeTextFile(t);
        if (later == 0 && openTextFile(t, "Vestrik.002") != 5) later = 99;  // refused opens leak nothing either
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(failure, 4);
    EXPECT_FALSE(open.empty());
    EXPECT_EQ(later, 0);
}

// The write that does not fit fails with 101; the process is not ended by
// the limit's signal (SIGXFSZ).
TEST_F(FilesTest, AWriteThatDoesNotFitGives101) {
    put("Logbuch.log", "0123456789");
    RecordFile r{};
    ASSERT_EQ(createRecordFile(r, "Vestrik.003", 3), 0);
    TextFile t{};
    ASSERT_EQ(openForAppend(t, "Logbuch.log"), 0);
    {
        fixture::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(writeText(t, TEXT("abcd")), 0);
        EXPECT_EQ(writeText(t, TEXT("efghij")), 101);  // two of them fit
        EXPECT_EQ(writeTextLine(t, TEXT("")), 101);
        const uint8_t record[3] = {2, '0', '5'};
        for (int i = 0; i < 5; ++i) ASSERT_EQ(writeRecord(r, record), 0);
        EXPECT_EQ(writeRecord(r, record), 101);
    }
    EXPECT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(closeRecordFile(r), 0);
    EXPECT_EQ(slurp("Logbuch.log"), "0123456789abcdef");
    EXPECT_EQ(slurp("Vestrik.003").size(), 16u);
}

// --- names ---------------------------------------------------------------------------

TEST_F(FilesTest, NamesMatchWhateverCaseTheFileHas) {
    put("VESTRIK.001", "\x02" "42");
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Vestrik.001", 3), 0);
    uint8_t record[3];
    ASSERT_EQ(readRecord(f, record), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 3), "\x02" "42");
    EXPECT_EQ(closeRecordFile(f), 0);
    EXPECT_TRUE(fileExists("Vestrik.001"));
    EXPECT_TRUE(fileExists("vestrik.001"));
    EXPECT_FALSE(fileExists("Vestrik.01"));

    // Creating and appending reuse the existing spelling.
    ASSERT_EQ(createRecordFile(f, "vestrik.001", 3), 0);
    const uint8_t other[3] = {2, '7', '7'};
    ASSERT_EQ(writeRecord(f, other), 0);
    ASSERT_EQ(closeRecordFile(f), 0);
    TextFile t{};
    ASSERT_EQ(openForAppend(t, "Vestrik.001"), 0);
    ASSERT_EQ(writeText(t, TEXT("x")), 0);
    ASSERT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(entriesOf("."), std::vector<std::string>{"VESTRIK.001"});
    EXPECT_EQ(slurp("VESTRIK.001"), "\x02" "77x");

    // A new file takes the name as given.
    ASSERT_EQ(createTextFile(t, "Logbuch.log"), 0);
    ASSERT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"Logbuch.log", "VESTRIK.001"}));
}

TEST_F(FilesTest, ExactSpellingWinsOverAnotherCase) {
    put("Vestrik.004", "exact\r\n");
    put("VESTRIK.004", "upper\r\n");
    TextFile t{};
    uint8_t line[16];
    uint16_t length;
    ASSERT_EQ(openTextFile(t, "Vestrik.004"), 0);
    ASSERT_EQ(readLine(t, line, 16, length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), length), "exact");
    ASSERT_EQ(closeTextFile(t), 0);
    ASSERT_EQ(openTextFile(t, "VESTRIK.004"), 0);
    ASSERT_EQ(readLine(t, line, 16, length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), length), "upper");
    ASSERT_EQ(closeTextFile(t), 0);
}

TEST_F(FilesTest, OnlyTheLastComponentOfAPathIsMatchedInAnyCase) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    put("sub/VESTRIK.002", "\x01" "1");
    RecordFile f{};
    ASSERT_EQ(openRecordFileForReading(f, "sub/Vestrik.002", 2), 0);
    ASSERT_EQ(closeRecordFile(f), 0);
    EXPECT_TRUE(fileExists("sub/vestrik.002"));
    EXPECT_EQ(openRecordFileForReading(f, "SUB/Vestrik.002", 2), 3);
    EXPECT_FALSE(fileExists("SUB/Vestrik.002"));
}

TEST_F(FilesTest, FileExistsOnlyForPlainFiles) {
    put("Logbuch.log", "");
    ASSERT_EQ(mkdir("Vestrik.004", 0755), 0);
    ASSERT_EQ(symlink("Logbuch.log", "link.log"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.log"), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    EXPECT_TRUE(fileExists("Logbuch.log"));
    EXPECT_TRUE(fileExists("LOGBUCH.LOG"));
    EXPECT_TRUE(fileExists("link.log"));
    EXPECT_FALSE(fileExists("Vestrik.004"));
    EXPECT_FALSE(fileExists("dangling.log"));
    EXPECT_FALSE(fileExists("pipe"));
    EXPECT_FALSE(fileExists("missing"));
    EXPECT_FALSE(fileExists(""));
}

TEST_F(FilesTest, AskingForSeveralNamesAtOnceAnswersAsAskingEachAlone) {
    put("Logbuch.log", "");
    put("VESTRIK.N01", "");
    ASSERT_EQ(mkdir("Vestrik.004", 0755), 0);
    // The exact spelling wins, and it is a directory: no file of that name.
    ASSERT_EQ(mkdir("Vestrik.o00", 0755), 0);
    put("VESTRIK.O00", "");
    ASSERT_EQ(symlink("Logbuch.log", "link.log"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.log"), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    put("sub/Vestrik.n02", "");
    const char* const names[] = {"Logbuch.log", "logbuch.LOG", "Vestrik.n01", "vestrik.n01", "Vestrik.004",
                                 "Vestrik.o00", "vestrik.o00", "link.log", "dangling.log", "pipe",
                                 "missing", "", "sub/vestrik.N02", "SUB/Vestrik.n02"};
    for (const char* name : names) {
        const char* one[] = {name};
        EXPECT_EQ(anyFileExists(one, 1), fileExists(name)) << name;
    }
    const char* const noFile[] = {"Vestrik.004", "Vestrik.o00", "dangling.log", "pipe", "missing", "",
                                  "SUB/Vestrik.n02", "Vestrik.n03"};
    EXPECT_FALSE(anyFileExists(noFile, 8));
    for (const char* name : {"vestrik.O00", "vestrik.n01", "sub/VESTRIK.N02", "LINK.LOG"}) {
        const char* withOne[] = {"missing", "Vestrik.004", name, "pipe"};
        EXPECT_TRUE(anyFileExists(withOne, 4)) << name;
    }
}

// --- records ---------------------------------------------------------------------------

std::vector<std::string> readAllRecords(const char* name, uint16_t size, uint16_t& failure) {
    std::vector<std::string> records;
    RecordFile f{};
    failure = openRecordFileForReading(f, name, size);
    if (failure != 0) return records;
    uint8_t record[16];
    for (;;) {
        bool atEnd = false;
        failure = recordAtEnd(f, atEnd);
        if (failure != 0 || atEnd) break;
        failure = readRecord(f, record);
        if (failure != 0) break;
        records.emplace_back(reinterpret_cast<char*>(record), size);
    }
    EXPECT_EQ(closeRecordFile(f), 0);
    return records;
}

TEST_F(FilesTest, RecordsAreReadWholeOrFailWith100) {
    struct Case {
        std::string bytes;
        std::vector<std::string> records;
        uint16_t failure;
    };
    const std::string lockout("\x02" "05\x02" "00", 6);
    const Case cases[] = {
        {"", {}, 0},
        {lockout, {"\x02" "05", std::string("\x02" "00", 3)}, 0},
        {lockout + lockout, {"\x02" "05", "\x02" "00", "\x02" "05", "\x02" "00"}, 0},
        {lockout.substr(0, 4), {"\x02" "05"}, 100},
        {lockout + "\x02" "05\x02", {"\x02" "05", "\x02" "00", "\x02" "05"}, 100},
        {std::string("\x02", 1), {}, 100},
    };
    for (const Case& c : cases) {
        put("Vestrik.003", c.bytes);
        uint16_t failure = 0;
        EXPECT_EQ(readAllRecords("Vestrik.003", 3, failure), c.records) << c.bytes.size() << " bytes";
        EXPECT_EQ(failure, c.failure) << c.bytes.size() << " bytes";
    }
}

TEST_F(FilesTest, CreateEmptiesAndWritesExactRecords) {
    put("Vestrik.003", std::string(20, 'z'));
    RecordFile f{};
    ASSERT_EQ(createRecordFile(f, "Vestrik.003", 3), 0);
    bool atEnd = false;
    ASSERT_EQ(recordAtEnd(f, atEnd), 0);
    EXPECT_TRUE(atEnd);
    const uint8_t duration[3] = {2, '0', '5'};
    const uint8_t pending[3] = {2, '0', '0'};
    ASSERT_EQ(writeRecord(f, duration), 0);
    ASSERT_EQ(writeRecord(f, pending), 0);
    ASSERT_EQ(closeRecordFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.003"), std::string("\x02\x30\x35\x02\x30\x30", 6));
    struct stat st;
    ASSERT_EQ(stat("Vestrik.003", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, SeekAndTruncateWorkInWholeRecords) {
    put("Vestrik.003", "aaabbbcccddd");
    RecordFile f{};
    ASSERT_EQ(openRecordFile(f, "Vestrik.003", 3), 0);
    bool atEnd = true;
    ASSERT_EQ(seekRecord(f, 3), 0);
    ASSERT_EQ(recordAtEnd(f, atEnd), 0);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(seekRecord(f, 4), 0);
    ASSERT_EQ(recordAtEnd(f, atEnd), 0);
    EXPECT_TRUE(atEnd);
    uint8_t record[3];
    EXPECT_EQ(readRecord(f, record), 100);

    ASSERT_EQ(seekRecord(f, 1), 0);
    ASSERT_EQ(readRecord(f, record), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 3), "bbb");
    const uint8_t x[3] = {'x', 'x', 'x'};
    ASSERT_EQ(writeRecord(f, x), 0);  // overwrites the third record
    ASSERT_EQ(truncateRecordFile(f), 0);
    ASSERT_EQ(recordAtEnd(f, atEnd), 0);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(seekRecord(f, 0), 0);
    ASSERT_EQ(truncateRecordFile(f), 0);
    ASSERT_EQ(writeRecord(f, x), 0);
    ASSERT_EQ(closeRecordFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.003"), "xxx");

    put("Vestrik.003", "aaabbbcccddd");
    ASSERT_EQ(openRecordFile(f, "Vestrik.003", 3), 0);
    ASSERT_EQ(seekRecord(f, 2), 0);
    ASSERT_EQ(truncateRecordFile(f), 0);
    ASSERT_EQ(closeRecordFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.003"), "aaabbb");
}

// Reading groups from the last one that a reading from the start would
// begin gives what that whole reading gives: the same last group, and the
// same stop 100 for one cut short.
TEST_F(FilesTest, ReadingFromTheLastGroupGivesWhatReadingEverythingGives) {
    struct Case {
        size_t size;
        uint16_t recordSize, groupRecords;
        uint64_t position;
    };
    const Case cases[] = {
        {0, 3, 2, 0},   {1, 3, 2, 0},   {4, 3, 2, 0},   {5, 3, 2, 0},   {6, 3, 2, 0},  {7, 3, 2, 6},
        {9, 3, 2, 6},   {12, 3, 2, 6},  {13, 3, 2, 12}, {17, 3, 6, 0},  {18, 3, 6, 0}, {19, 3, 6, 18},
        {36, 3, 6, 18}, {255, 256, 1, 0}, {256, 256, 1, 0}, {257, 256, 1, 256}, {1024, 256, 1, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, groups of " << c.groupRecords << " x "
                                        << c.recordSize);
        std::string bytes(c.size, 0);
        for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        put("Vestrik.003", bytes);
        auto readGroups = [&](bool skip, uint16_t& failure) {
            std::string last;
            RecordFile f{};
            EXPECT_EQ(openRecordFileForReading(f, "Vestrik.003", c.recordSize), 0);
            if (skip) {
                EXPECT_EQ(seekLastGroup(f, c.groupRecords), 0);
                FileOffsetCheck(f, c.position);
            }
            failure = 0;
            std::vector<uint8_t> record(c.recordSize);
            for (;;) {
                bool atEnd = false;
                EXPECT_EQ(recordAtEnd(f, atEnd), 0);
                if (atEnd) break;
                last.clear();
                for (uint16_t r = 0; r < c.groupRecords && failure == 0; ++r) {
                    failure = readRecord(f, record.data());
                    if (failure == 0) last.append(reinterpret_cast<char*>(record.data()), c.recordSize);
                }
                if (failure != 0) break;
            }
            EXPECT_EQ(closeRecordFile(f), 0);
            return last;
        };
        uint16_t fromStart = 0, fromLast = 0;
        std::string whole = readGroups(false, fromStart);
        EXPECT_EQ(readGroups(true, fromLast), whole);
        EXPECT_EQ(fromLast, fromStart);
    }
}

// --- text files ---------------------------------------------------------------------------

// The lines a reader gets while textAtEnd is false, each at most `capacity`
// characters.
std::vector<std::string> readAllLines(const std::string& bytes, uint16_t capacity) {
    put("Vestrik.004", bytes);
    std::vector<std::string> lines;
    TextFile f{};
    EXPECT_EQ(openTextFile(f, "Vestrik.004"), 0);
    std::vector<uint8_t> line(capacity + 8, 0xEE);
    for (int guard = 0; guard < 100000; ++guard) {
        bool atEnd = false;
        EXPECT_EQ(textAtEnd(f, atEnd), 0);
        if (atEnd) break;
        uint16_t length = 0xFFFF;
        EXPECT_EQ(readLine(f, line.data(), capacity, length), 0);
        EXPECT_LE(length, capacity);
        EXPECT_EQ(line[capacity], 0xEE) << "wrote past the capacity";
        lines.emplace_back(reinterpret_cast<char*>(line.data()), std::min(length, capacity));
    }
    EXPECT_EQ(closeTextFile(f), 0);
    return lines;
}

TEST_F(FilesTest, LinesAreReadUpToTheirEnd) {
    const std::string long300(300, 'L');
    const std::string long127(127, 'k');  // its CR is the last byte of the first buffer
    struct Case {
        std::string bytes;
        uint16_t capacity;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 70, {}},
        {"abc\r\n", 70, {"abc"}},
        {"abc\r\ndef\r\n", 70, {"abc", "def"}},
        {"abc\r\ndef", 70, {"abc", "def"}},          // last line without a line end
        {"\r\n\r\nx\r\n", 70, {"", "", "x"}},          // empty lines
        {"a\nb\r\nc\n", 70, {"a", "b", "c"}},          // a lone LF ends a line
        {"a\rb\r\n", 70, {"a", "b"}},                  // so does a lone CR
        {"abcdef\r\nxy\r\n", 3, {"abc", "xy"}},        // the rest of a longer line is skipped
        {"abc\r\n", 3, {"abc"}},
        {"abcd", 3, {"abc"}},
        {long300 + "\r\nnext\r\n", 70, {std::string(70, 'L'), "next"}},
        {long127 + "\r\nnext\r\n", 200, {long127, "next"}},
        {long127 + "\rnext", 200, {long127, "next"}},
        {std::string("ab\r\n\x1a" "junk\r\n"), 70, {"ab"}},  // the data end before a 26
        {std::string("ab\x1a" "cd\r\n"), 70, {"ab"}},
        {std::string("\x1a" "ab\r\n"), 70, {}},
        {std::string("\xe1\x84\x94\r\n", 5), 70, {"\xe1\x84\x94"}},  // code page 437 bytes pass unchanged
        {std::string("a\0b\r\n", 5), 70, {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAllLines(c.bytes, c.capacity), c.lines)
            << "bytes: " << testing::PrintToString(c.bytes) << " capacity " << c.capacity;
}

// tailLines after `skip` lines were read: the lines it gives, or (taken
// false) the lines a reader then gets from where it stands; either way the
// reader ends at the end of the text.
std::vector<std::string> tailOrRest(const std::string& bytes, int skip, uint8_t count, uint8_t width,
                                    bool& taken) {
    put("Vestrik.004", bytes);
    TextFile f{};
    EXPECT_EQ(openTextFile(f, "Vestrik.004"), 0);
    std::vector<uint8_t> line(width);
    bool atEnd = false;
    uint16_t length;
    for (int i = 0; i < skip; ++i) EXPECT_EQ(readLine(f, line.data(), width, length), 0);
    EXPECT_EQ(textAtEnd(f, atEnd), 0);  // as the review calls it: the buffer holds what follows
    std::vector<uint8_t> texts(size_t{maxTailLines} * width + 8, 0xEE);
    uint8_t lengths[maxTailLines];
    uint8_t got = 99;
    EXPECT_EQ(tailLines(f, 7, count, width, texts.data(), lengths, got, taken), 0);
    std::vector<std::string> lines;
    if (taken) {
        EXPECT_LE(got, std::min<uint8_t>(count, maxTailLines));
        for (uint8_t i = 0; i < got; ++i) {
            EXPECT_LE(lengths[i], width);
            lines.emplace_back(reinterpret_cast<char*>(texts.data()) + i * width, lengths[i]);
        }
        EXPECT_EQ(texts[size_t{got} * width], 0xEE) << "wrote past the lines it gave";
    } else {
        EXPECT_EQ(got, 0);
        for (int guard = 0; guard < 10000; ++guard) {
            EXPECT_EQ(textAtEnd(f, atEnd), 0);
            if (atEnd) break;
            EXPECT_EQ(readLine(f, line.data(), width, length), 0);
            lines.emplace_back(reinterpret_cast<char*>(line.data()), length);
        }
    }
    EXPECT_EQ(textAtEnd(f, atEnd), 0);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(readLine(f, line.data(), width, length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(closeTextFile(f), 0);
    return lines;
}

void expectTailAsReading(const std::string& bytes, int skip, uint8_t count, uint8_t width) {
    std::vector<std::string> all = readAllLines(bytes, width);
    if (static_cast<size_t>(skip) > all.size()) skip = static_cast<int>(all.size());
    all.erase(all.begin(), all.begin() + skip);
    bool taken = false;
    std::vector<std::string> got = tailOrRest(bytes, skip, count, width, taken);
    bool holdsBell = false;
    for (const std::string& l : all) holdsBell = holdsBell || l.find('\x07') != std::string::npos;
    // A bell beyond a line's first `width` characters is not seen in the
    // lines, but still stops the tail; so only a visible one must.
    if (holdsBell) {
        EXPECT_FALSE(taken);
    }
    std::vector<std::string> expected = all;
    size_t keep = std::min<size_t>(count, maxTailLines);
    if (taken && expected.size() > keep) expected.erase(expected.begin(), expected.end() - keep);
    EXPECT_EQ(got, expected) << "bytes: " << testing::PrintToString(bytes.substr(0, 200)) << " (" << bytes.size()
                             << " bytes) skip " << skip << " count " << int{count} << " width " << int{width}
                             << (taken ? " taken" : " read line by line");
}

TEST_F(FilesTest, TheLastLinesAreThoseReadingLineByLineEndsWith) {
    const std::string block(4096, 'b');  // the size of the blocks the tail is read in
    const std::string cases[] = {
        "abc\r\n",
        "abc\r\ndef\r\n",
        "abc\r\ndef",
        "\r\n\r\nx\r\n",
        "a\nb\r\nc\n",
        "a\rb\r\n",
        "a\n\rb\r\r\n\n",
        "abcdef\r\nxy\r\n",
        std::string(300, 'L') + "\r\nnext\r\n",
        std::string("ab\r\n\x1a" "junk\r\n"),
        std::string("ab\x1a" "cd\r\n"),
        std::string("ab\r\x1a" "\n"),
        std::string("a\0b\r\n", 5),
        block.substr(1) + "\r\nnext",            // CR LF across two blocks
        block.substr(1) + "\rnext\r",            // a lone CR at the end of a block
        block + "\x1a" "after\r\n",             // the mark first in the second block
        block + block + "x\r\n" + block,         // lines longer than a block
        std::string("ab\r\ncd\x07" "ef\r\ngh\r\n"),  // a bell: read line by line
        std::string("ab\r\n\x1a\x07\r\n"),           // a bell after the end counts for nothing
    };
    for (const std::string& bytes : cases)
        for (int skip : {0, 1})
            for (uint8_t count : {1, 2, 24})
                for (uint8_t width : {3, 70}) expectTailAsReading(bytes, skip, count, width);
    bool taken = false;
    tailOrRest(std::string("ab\r\n\x1a\x07\r\n"), 0, 24, 70, taken);
    EXPECT_TRUE(taken);
}

// Texts of random lines and line ends, long and short, some with a mark
// or a bell somewhere, against reading line by line.
TEST_F(FilesTest, TheLastLinesOfRandomTexts) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    int takenCount = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        size_t size = next(3) == 0 ? next(40) : next(12000);
        while (bytes.size() < size) {
            uint32_t pick = next(100);
            if (pick < 8) bytes += '\r';
            else if (pick < 14) bytes += "\r\n";
            else if (pick < 17) bytes += '\n';
            else bytes += static_cast<char>('a' + next(26));
        }
        for (char rare : {'\x1a', '\x07'})
            if (!bytes.empty() && next(4) == 0) bytes[next(static_cast<uint32_t>(bytes.size()))] = rare;
        int skip = static_cast<int>(next(3));
        uint8_t count = static_cast<uint8_t>(1 + next(40)), width = static_cast<uint8_t>(1 + next(80));
        expectTailAsReading(bytes, skip, count, width);
        bool taken = false;
        tailOrRest(bytes, skip, count, width, taken);
        takenCount += taken;
        if (HasFailure()) break;
    }
    EXPECT_GT(takenCount, 150);  // most texts hold no bell
}

TEST_F(FilesTest, ReadingAtTheEndGivesEmptyLines) {
    put("Vestrik.004", std::string("ab\x1a", 3));
    TextFile f{};
    ASSERT_EQ(openTextFile(f, "Vestrik.004"), 0);
    uint8_t line[8];
    uint16_t length = 99;
    ASSERT_EQ(readLine(f, line, 8, length), 0);
    EXPECT_EQ(length, 2);
    for (int i = 0; i < 3; ++i) {
        bool atEnd = false;
        ASSERT_EQ(textAtEnd(f, atEnd), 0);
        EXPECT_TRUE(atEnd);
        ASSERT_EQ(readLine(f, line, 8, length), 0);
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(closeTextFile(f), 0);
}

TEST_F(FilesTest, WrittenLinesEndInCrLf) {
    TextFile f{};
    ASSERT_EQ(createTextFile(f, "Vestrik.004"), 0);
    ASSERT_EQ(writeText(f, TEXT(" Montag der 4.3.1996 um  8:05 Uhr")), 0);
    ASSERT_EQ(writeTextLine(f, TEXT("     ")), 0);
    ASSERT_EQ(writeTextLine(f, TEXT("Paßwort")), 0);
    ASSERT_EQ(writeText(f, TEXT("")), 0);
    ASSERT_EQ(closeTextFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.004"), " Montag der 4.3.1996 um  8:05 Uhr     \r\nPa\xe1wort\r\n");

    // Creating again empties it.
    ASSERT_EQ(createTextFile(f, "Vestrik.004"), 0);
    ASSERT_EQ(closeTextFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.004"), "");
}

// An end-of-file mark is a character 26 among the last 128 bytes that no
// line end (CR or LF) follows; the first such one ends the text. A mark that
// a complete line follows stays, with the line.
TEST_F(FilesTest, AppendingStartsAtTheFirst26OfTheLast128BytesThatNoLineEndFollows) {
    const std::string filler(200, '.');
    auto with26At = [&](std::initializer_list<size_t> positions) {
        std::string s = filler;
        for (size_t p : positions) s[p] = '\x1a';
        return s;
    };
    struct Case {
        const char* what;
        std::string before;
        std::string after;  // after appending "XY"
    };
    const Case cases[] = {
        {"empty", "", "XY"},
        {"no 26", "abc\r\n", "abc\r\nXY"},
        {"26 at the end", "abc\r\n\x1a", "abc\r\nXY"},
        {"26 alone", "\x1a", "XY"},
        {"first of several 26", "ab\x1a" "cd\x1a" "ef", "abXY"},
        {"26 in a short file's middle", "ab\x1a" "cdef", "abXY"},
        {"26 before the last 128 bytes", with26At({50}), with26At({50}) + "XY"},
        {"26 at the first of the last 128 bytes", with26At({72}), filler.substr(0, 72) + "XY"},
        {"26 just before the last 128 bytes", with26At({71}), with26At({71}) + "XY"},
        {"only the one in the last 128 bytes counts", with26At({50, 150, 180}),
         with26At({50}).substr(0, 150) + "XY"},
        {"file of exactly 128 bytes", std::string(1, '\x1a') + std::string(127, 'a'), "XY"},
        {"26 after the last line end", "ab\r\n\x1a" "cd", "ab\r\nXY"},
        {"26 before a complete line", "ab\x1a" "cd\r\n", "ab\x1a" "cd\r\nXY"},
        {"26 right before a line end", "ab\x1a\r\n", "ab\x1a\r\nXY"},
        {"26 before a line ended by a lone LF", "ab\x1a" "cd\nef", "ab\x1a" "cd\nefXY"},
        {"26 before a line ended by a lone CR", "ab\x1a" "cd\ref", "ab\x1a" "cd\refXY"},
        {"two 26 after the last line end", "ab\r\nc\x1a" "d\x1a" "e", "ab\r\ncXY"},
        {"a complete line between two 26", "a\x1a" "b\r\nc\x1a" "d", "a\x1a" "b\r\ncXY"},
        {"two 26, each before a complete line", "a\x1a" "b\r\nc\x1a" "d\r\n", "a\x1a" "b\r\nc\x1a" "d\r\nXY"},
        {"the last line end lies before the last 128 bytes", [&] {
             std::string s = with26At({150});
             s[40] = '\n';
             return s;
         }(),
         [&] {
             std::string s = filler.substr(0, 150);
             s[40] = '\n';
             return s + "XY";
         }()},
        {"a line end in the last 128 bytes after a 26 before them", with26At({50}) + "\r\n" + "\x1a",
         with26At({50}) + "\r\nXY"},
    };
    for (const Case& c : cases) {
        put("Logbuch.log", c.before);
        TextFile f{};
        ASSERT_EQ(openForAppend(f, "Logbuch.log"), 0) << c.what;
        ASSERT_EQ(writeText(f, TEXT("XY")), 0) << c.what;
        ASSERT_EQ(closeTextFile(f), 0) << c.what;
        EXPECT_EQ(slurp("Logbuch.log"), c.after) << c.what;
    }
}

// What was written since openForAppend is taken back, also once the file
// has been closed, and what a mark had cut off comes back with it.
TEST_F(FilesTest, CancellingAnAppendLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        std::string before;
        bool closeFirst;
    };
    const Case cases[] = {
        {"no mark", "line\r\nopen", false},
        {"no mark, closed", "line\r\nopen", true},
        {"a mark cut off with what follows it", "line\r\n\x1a" "junk\x1a", false},
        {"a mark, closed", "line\r\n\x1a" "junk", true},
        {"a mark kept before a complete line", "a\x1a" "b\r\n", false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        put("Logbuch.log", c.before);
        TextFile f{};
        ASSERT_EQ(openForAppend(f, "Logbuch.log"), 0) << c.what;
        ASSERT_EQ(writeTextLine(f, TEXT("an entry")), 0) << c.what;
        ASSERT_EQ(writeText(f, TEXT("half of the next")), 0) << c.what;
        if (c.closeFirst) {
            ASSERT_EQ(closeTextFile(f), 0) << c.what;
        }
        cancelAppend(f);
        EXPECT_EQ(slurp("Logbuch.log"), c.before) << c.what;
        bool atEnd;
        EXPECT_EQ(textAtEnd(f, atEnd), 6) << c.what << ": left open";
    }
}

TEST_F(FilesTest, AppendingWithoutWritingStillCutsAt26) {
    put("Vestrik.004", std::string("line\r\n\x1a\x1a", 8));
    TextFile f{};
    ASSERT_EQ(openForAppend(f, "VESTRIK.004"), 0);
    ASSERT_EQ(closeTextFile(f), 0);
    EXPECT_EQ(slurp("Vestrik.004"), "line\r\n");
}

// --- environment and search ------------------------------------------------------------

TEST_F(FilesTest, EnvironmentIsLookedUpInUpperCase) {
    ASSERT_EQ(setenv("VESTRIK_FILES_TEST", "/a:/b", 1), 0);
    PathText value;
    memset(&value, 'x', sizeof value);
    environmentValue("vestrik_files_test", value);
    EXPECT_EQ(value.length, 5);
    EXPECT_STREQ(value.text, "/a:/b");

    ASSERT_EQ(setenv("vestrik_files_lower", "lower", 1), 0);
    environmentValue("vestrik_files_lower", value);
    EXPECT_EQ(value.length, 0) << "only the upper-case name counts";
    EXPECT_STREQ(value.text, "");

    ASSERT_EQ(unsetenv("VESTRIK_FILES_TEST"), 0);
    memset(&value, 'x', sizeof value);
    environmentValue("VESTRIK_FILES_TEST", value);
    EXPECT_EQ(value.length, 0);
    EXPECT_STREQ(value.text, "");

    ASSERT_EQ(setenv("VESTRIK_FILES_TEST", std::string(2000, 'p').c_str(), 1), 0);
    environmentValue("Vestrik_Files_Test", value);
    EXPECT_EQ(value.length, sizeof value.text - 1);
    EXPECT_EQ(value.text[sizeof value.text - 1], 0);
    EXPECT_EQ(std::string(value.text), std::string(sizeof value.text - 1, 'p'));
    unsetenv("VESTRIK_FILES_TEST");
    unsetenv("vestrik_files_lower");
}

std::string search(const char* name, const std::string& list) {
    PathText result;
    memset(&result, 'x', sizeof result);
    searchFile(name, pathText(list), result);
    EXPECT_EQ(strlen(result.text), result.length);
    return std::string(result.text, result.length);
}

TEST_F(FilesTest, SearchTriesTheBareNameThenEachListEntry) {
    for (const char* d : {"one", "two", "three"}) ASSERT_EQ(mkdir(d, 0755), 0);
    const std::string one = scratch_ + "/one";
    const std::string two = scratch_ + "/two";
    const std::string three = scratch_ + "/three";
    put("Vestrik.001", "");
    put("one/Vestrik.001", "");
    put("two/Vestrik.002", "");
    put("three/Vestrik.002", "");
    put("three/VESTRIK.003", "");
    ASSERT_EQ(mkdir("Vestrik.003", 0755), 0);  // a directory of that name does not count
    ASSERT_EQ(mkdir("two/Vestrik.003", 0755), 0);

    struct Case {
        const char* name;
        std::string list;
        std::string found;
    };
    const Case cases[] = {
        {"Vestrik.001", one, "Vestrik.001"},           // the current directory comes first
        {"VESTRIK.001", "", "VESTRIK.001"},            // the path as tried
        {"Vestrik.002", "", ""},                       // no list: only the current directory
        {"Vestrik.002", one + ":" + two + ":" + three, two + "/Vestrik.002"},
        {"Vestrik.002", three + ":" + two, three + "/Vestrik.002"},
        {"Vestrik.002", two + "/", two + "/Vestrik.002"},  // no second '/'
        {"Vestrik.002", "::" + one + "::" + two + ":", two + "/Vestrik.002"},  // empty entries skipped
        {"Vestrik.002", "one:two", "two/Vestrik.002"},     // relative entries
        {"Vestrik.003", two + ":" + three, three + "/Vestrik.003"},
        {"Vestrik.003", two, ""},
        {"Vestrik.004", one + ":" + two + ":" + three, ""},
        {"Vestrik.002", "/nonexistent:" + scratch_ + "/Vestrik.001:" + two, two + "/Vestrik.002"},
        {"", one, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.name, c.list), c.found) << c.name << " along \"" << c.list << "\"";
}

TEST_F(FilesTest, SearchReadsTheListOnlyUpToItsLength) {
    ASSERT_EQ(mkdir("two", 0755), 0);
    put("two/Vestrik.002", "");
    const std::string two = scratch_ + "/two";

    PathText list = pathText(two + ":/elsewhere");
    list.length = static_cast<uint16_t>(two.size() - 1);  // ".../tw": the rest is not part of the list
    PathText result;
    searchFile("Vestrik.002", list, result);
    EXPECT_EQ(result.length, 0);

    list.length = static_cast<uint16_t>(two.size());
    searchFile("Vestrik.002", list, result);
    EXPECT_EQ(std::string(result.text, result.length), two + "/Vestrik.002");
}

}  // namespace

// What lies under a name: nothing, a file with its size (and read-only
// without write permission), or something else, matched in any case.
TEST_F(FilesTest, LookingUpAnEntryTellsFileSizeReadOnlyAndOtherKinds) {
    put("Plain.dat", std::string(300, 'x'));
    put("Locked.dat", "abc");
    ASSERT_EQ(chmod("Locked.dat", 0444), 0);
    ASSERT_EQ(mkdir("Folder.dat", 0755), 0);
    ASSERT_EQ(symlink("Nowhere.dat", "Dangling.dat"), 0);
    struct Case {
        const char* name;
        EntryKind kind;
        uint32_t size;
        uint8_t attributes;
    };
    const Case cases[] = {
        {"Missing.dat", EntryKind::none, 0, 0},
        {"Plain.dat", EntryKind::file, 300, 0},
        {"PLAIN.DAT", EntryKind::file, 300, 0},
        {"Locked.dat", EntryKind::file, 3, fileAttribute::readOnly},
        {"Folder.dat", EntryKind::other, 0, 0},
        {"Dangling.dat", EntryKind::other, 0, 0},
    };
    for (const Case& c : cases) {
        EntryInfo info;
        lookUpEntry(c.name, info);
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.size, c.size) << c.name;
        EXPECT_EQ(info.attributes, c.attributes) << c.name;
    }
    chmod("Locked.dat", 0644);
}

// One change of the installation at a time: another program that takes
// the directory's lock (its own open of the directory) is refused while
// this one holds it, also between nested calls, and gets it once it is
// given back.
TEST_F(FilesTest, TheInstallationIsHeldByOneProgramAtATime) {
    auto anotherProgramGetsIt = [] {
        pid_t child = fork();
        if (child == 0) {
            int fd = open(".", O_RDONLY | O_DIRECTORY);
            _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(lockInstallation(false));
    EXPECT_FALSE(anotherProgramGetsIt()) << "held";
    ASSERT_TRUE(lockInstallation(false));  // nested
    unlockInstallation();
    EXPECT_FALSE(anotherProgramGetsIt()) << "still held after the inner unlock";
    unlockInstallation();
    EXPECT_TRUE(anotherProgramGetsIt()) << "given back";
}
