// The file layer with the Linux files: every case of the shared table
// (tests/shared/file_cases.cpp) that applies on Linux, which FILECASE.COM
// runs with the DOS files as well; then what only Linux has: FIFOs,
// devices, symbolic links, permissions, descriptors, size limits, the
// environment and the installation's lock. (An immutable file, chattr +i,
// needs root: tests/e2e/test_host_files.py shows what the files make of
// one.)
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
#include "tests/shared/file_cases.h"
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
        if (!previous_.empty()) chdir(previous_.c_str());
        if (!scratch_.empty()) system(("rm -rf '" + scratch_ + "'").c_str());
    }
    std::string scratch_;
    std::string previous_;
};

// While it lives, a limit of the process's resources (setrlimit) stands
// at `limit`; the one before is put back at its end.
class ResourceLimit {
public:
    ResourceLimit(int resource, rlim_t limit) : resource_(resource) {
        rlimit now{};
        if (getrlimit(resource_, &now) != 0) return;
        saved_ = now.rlim_cur;
        now.rlim_cur = limit;
        set_ = setrlimit(resource_, &now) == 0;
    }
    ~ResourceLimit() {
        rlimit now{};
        if (!set_ || getrlimit(resource_, &now) != 0) return;
        now.rlim_cur = saved_;
        setrlimit(resource_, &now);
    }
    bool set() const { return set_; }

private:
    int resource_;
    rlim_t saved_ = 0;
    bool set_ = false;
};

// The lowest free descriptor: every one below it is taken.
rlim_t lowestFreeDescriptor() {
    int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd >= 0 ? static_cast<rlim_t>(fd) : 0;
}

// --- the shared cases ------------------------------------------------------------

// Each case of the table that applies on Linux, in a scratch directory of
// its own.
class FileCases : public FilesTest, public ::testing::WithParamInterface<filecases::Case> {};

TEST_P(FileCases, Hold) {
    filecases::Outcome out;
    filecases::runCase(GetParam(), out);
    EXPECT_GT(out.checks, 0) << "the case checked nothing";
    EXPECT_EQ(out.failures, 0) << out.text;
}

std::vector<filecases::Case> linuxCases() {
    std::vector<filecases::Case> list;
    for (uint16_t i = 0; i < filecases::caseCount; ++i)
        if (filecases::cases[i].where != filecases::Where::dosOnly) list.push_back(filecases::cases[i]);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Linux, FileCases, ::testing::ValuesIn(linuxCases()),
                         [](const ::testing::TestParamInfo<filecases::Case>& info) {
                             std::string name = info.param.name;
                             name[0] = static_cast<char>(toupper(name[0]));
                             return name;
                         });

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

// Linux entries that are no files: refused with 5, never blocking or
// reading forever.
TEST_F(FilesTest, OpeningsRefuseFifosAndDevices) {
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "Logbuch.null"), 0);
    ASSERT_EQ(symlink("/dev/zero", "Vestrik.zero"), 0);
    struct Case {
        Op op;
        const char* name;
        uint16_t expected;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOpen(c.op, c.name), c.expected) << opName(c.op) << "(\"" << c.name << "\")";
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

// The write that does not fit fails with 101; the process is not ended by
// the limit's signal (SIGXFSZ).
TEST_F(FilesTest, AWriteThatDoesNotFitGives101) {
    put("Logbuch.log", "0123456789");
    RecordFile r{};
    ASSERT_EQ(createRecordFile(r, "Vestrik.003", 3), 0);
    TextFile t{};
    ASSERT_EQ(openForAppend(t, "Logbuch.log"), 0);
    {
        ResourceLimit limit(RLIMIT_FSIZE, 16);  // ulimit -f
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

// Linux keeps the spelling of a name: the file VESTRIK.001 that the
// shared case creates and appends to as vestrik.001 and Vestrik.001 keeps
// that name, and a new file takes the name as given.
TEST_F(FilesTest, AFileKeepsTheSpellingOfItsName) {
    const filecases::Case* names = nullptr;
    for (uint16_t i = 0; i < filecases::caseCount; ++i)
        if (strcmp(filecases::cases[i].name, "namesMatchWhateverCaseTheFileHas") == 0) names = &filecases::cases[i];
    ASSERT_NE(names, nullptr);
    filecases::Outcome out;
    filecases::runCase(*names, out);
    ASSERT_EQ(out.failures, 0) << out.text;
    EXPECT_EQ(entriesOf("."), std::vector<std::string>{"VESTRIK.001"});

    TextFile t{};
    ASSERT_EQ(createTextFile(t, "Logbuch.log"), 0);
    ASSERT_EQ(closeTextFile(t), 0);
    EXPECT_EQ(entriesOf("."), (std::vector<std::string>{"Logbuch.log", "VESTRIK.001"}));
    struct stat st;
    ASSERT_EQ(stat("Logbuch.log", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "readable by all, as the system's defaults let";
}

// Symbolic links count as what they lead to; a FIFO is no file.
TEST_F(FilesTest, FileExistsFollowsLinksAndRefusesFifos) {
    put("Logbuch.log", "");
    ASSERT_EQ(symlink("Logbuch.log", "link.log"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.log"), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    EXPECT_TRUE(fileExists("link.log"));
    EXPECT_TRUE(fileExists("LINK.LOG"));
    EXPECT_FALSE(fileExists("dangling.log"));
    EXPECT_FALSE(fileExists("pipe"));
}

// The entries only Linux has, asked for at once and one by one.
TEST_F(FilesTest, AskingForSeveralLinuxEntriesAtOnceAnswersAsAskingEachAlone) {
    put("Logbuch.log", "");
    // The exact spelling wins, and it is a directory: no file of that name.
    ASSERT_EQ(mkdir("Vestrik.o00", 0755), 0);
    put("VESTRIK.O00", "");
    ASSERT_EQ(symlink("Logbuch.log", "link.log"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.log"), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    put("sub/Vestrik.n02", "");
    const char* const names[] = {"Vestrik.o00", "vestrik.o00", "link.log", "dangling.log", "pipe",
                                 "SUB/Vestrik.n02"};
    for (const char* name : names) {
        const char* one[] = {name};
        EXPECT_EQ(anyFileExists(one, 1), fileExists(name)) << name;
    }
    const char* const noFile[] = {"Vestrik.o00", "dangling.log", "pipe", "SUB/Vestrik.n02"};
    EXPECT_FALSE(anyFileExists(noFile, 4));
    for (const char* name : {"vestrik.O00", "LINK.LOG"}) {
        const char* withOne[] = {"missing", "dangling.log", name, "pipe"};
        EXPECT_TRUE(anyFileExists(withOne, 4)) << name;
    }
    // A symbolic link counts as well, wherever it leads, when links are asked for.
    const char* const noFileNorLink[] = {"Vestrik.o00", "pipe", "missing", "SUB/Vestrik.n02"};
    EXPECT_FALSE(anyFileOrLinkExists(noFileNorLink, 4));
    for (const char* name : {"dangling.log", "DANGLING.LOG", "link.log", "VESTRIK.o00"}) {
        const char* withOne[] = {"missing", "Vestrik.o00", name, "pipe"};
        EXPECT_TRUE(anyFileOrLinkExists(withOne, 4)) << name;
        EXPECT_TRUE(anyFileOrLinkExists(withOne + 2, 1)) << name;
    }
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

}  // namespace

// Linux's read-only is a file without write permission; a symbolic link
// that leads nowhere is something else than a file.
TEST_F(FilesTest, LookingUpLinuxEntries) {
    put("Locked.dat", "abc");
    ASSERT_EQ(chmod("Locked.dat", 0444), 0);
    ASSERT_EQ(symlink("Nowhere.dat", "Dangling.dat"), 0);
    EntryInfo info;
    lookUpEntry("locked.DAT", info);
    EXPECT_EQ(info.kind, EntryKind::file);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.attributes, fileAttribute::readOnly);
    EXPECT_FALSE(info.link);
    lookUpEntry("Dangling.dat", info);
    EXPECT_EQ(info.kind, EntryKind::other);
    EXPECT_TRUE(info.link);
    // A link to a file: the file's kind and size, and that it is a link.
    ASSERT_EQ(symlink("Locked.dat", "Linked.dat"), 0);
    lookUpEntry("LINKED.dat", info);
    EXPECT_EQ(info.kind, EntryKind::file);
    EXPECT_EQ(info.size, 3u);
    EXPECT_TRUE(info.link);
    chmod("Locked.dat", 0644);
}

// A work file is made new, never through a symbolic link: a file of its
// name goes first (the new one has the permissions asked for), and a link,
// wherever it leads, a directory or a read-only file stays as it is,
// refused with 5.
TEST_F(FilesTest, AFileMadeNewGoesThroughNoLink) {
    struct Case {
        const char* what;
        std::function<void()> lay;  // what lies under "Work.dat" before
        uint16_t error;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"a file", [] { put("Work.dat", "an older work file"); chmod("Work.dat", 0644); }, 0},
        {"a file spelt otherwise", [] { put("WORK.DAT", "an older work file"); }, 0},
        {"a link leading nowhere", [] { symlink("elsewhere/nothing", "Work.dat"); }, 5},
        {"a link to a file", [] { symlink("elsewhere/file", "Work.dat"); }, 5},
        {"a link spelt otherwise", [] { symlink("elsewhere/nothing", "WORK.DAT"); }, 5},
        {"a directory", [] { mkdir("Work.dat", 0755); }, 5},
        {"a read-only file", [] { put("Work.dat", "kept"); chmod("Work.dat", 0444); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system("rm -rf ./* 2>/dev/null");
        ASSERT_EQ(mkdir("elsewhere", 0755), 0);
        put("elsewhere/file", "kept");
        c.lay();
        std::vector<std::string> before = entriesOf(".");
        RecordFile f;
        ASSERT_EQ(createNewRecordFile(f, "Work.dat", 3, NewFileReaders::ownerOnly), c.error);
        if (c.error == 0) {
            EXPECT_EQ(writeRecord(f, reinterpret_cast<const uint8_t*>("new")), 0);
            EXPECT_EQ(closeRecordFile(f), 0);
            std::vector<std::string> names = entriesOf(".");
            EXPECT_EQ(names.size(), 2u);
            std::string made = names[0] == "elsewhere" ? names[1] : names[0];
            struct stat st;
            ASSERT_EQ(lstat(made.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(slurp(made), "new");
        } else {
            EXPECT_EQ(entriesOf("."), before);
        }
        EXPECT_EQ(entriesOf("elsewhere"), std::vector<std::string>{"file"});
        EXPECT_EQ(slurp("elsewhere/file"), "kept");
        chmod("Work.dat", 0644);
    }
}

namespace {

// Whether another program (its own open of the directory) can take the
// directory's lock now.
bool anotherProgramGetsTheLock() {
    pid_t child = fork();
    if (child == 0) {
        int fd = open(".", O_RDONLY | O_DIRECTORY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// One change of the installation at a time: another program that takes
// the directory's lock is refused while this one holds it, also between
// nested calls, and gets it once it is given back.
TEST_F(FilesTest, TheInstallationIsHeldByOneProgramAtATime) {
    ASSERT_EQ(lockInstallation(false), 0);
    EXPECT_FALSE(anotherProgramGetsTheLock()) << "held";
    ASSERT_EQ(lockInstallation(false), 0);  // nested
    unlockInstallation();
    EXPECT_FALSE(anotherProgramGetsTheLock()) << "still held after the inner unlock";
    unlockInstallation();
    EXPECT_TRUE(anotherProgramGetsTheLock()) << "given back";
}

// A lock that cannot be taken is said, and never counts as held: another
// program's hold is installationBusy, a directory that cannot be opened
// (here no descriptor is left for it) the error of the open; the call
// after it takes the lock for real.
TEST_F(FilesTest, ALockThatCannotBeTakenIsSaidAndNothingIsHeld) {
    int other = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(lockInstallation(false), installationBusy);
    close(other);

    uint16_t failed, again;
    {
        ResourceLimit none(RLIMIT_NOFILE, lowestFreeDescriptor());
        ASSERT_TRUE(none.set());
        failed = lockInstallation(false);
        again = lockInstallation(false);
    }
    EXPECT_EQ(failed, dosError::tooManyOpenFiles);
    EXPECT_EQ(again, dosError::tooManyOpenFiles) << "a failed call is no hold to nest in";
    EXPECT_TRUE(anotherProgramGetsTheLock());
    unlockInstallation();  // nothing held: nothing given back

    ASSERT_EQ(lockInstallation(false), 0);
    EXPECT_FALSE(anotherProgramGetsTheLock());
    unlockInstallation();
    EXPECT_TRUE(anotherProgramGetsTheLock());
}

// --- the Linux side of the shared cases -------------------------------------------------

namespace filecases {

// A case shows as its name in the tests' names and messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char pathSeparator = '/';
const char listSeparator = ':';

bool writeFile(const char* name, const uint8_t* bytes, uint32_t length) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), length);
    return static_cast<bool>(out);
}

bool readFilePart(const char* name, uint32_t offset, uint8_t* bytes, uint16_t count, uint16_t& got, uint32_t& size) {
    got = 0;
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) return false;
    size = static_cast<uint32_t>(in.tellg());
    if (offset >= size) return true;
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes), count);
    got = static_cast<uint16_t>(in.gcount());
    return true;
}

bool makeDirectory(const char* name) { return mkdir(name, 0755) == 0; }

bool makeReadOnly(const char* name) { return chmod(name, 0444) == 0; }

bool currentDirectory(char* text, uint16_t capacity) { return getcwd(text, capacity) != nullptr; }

uint32_t positionOf(const RecordFile& f) { return static_cast<uint32_t>(lseek(f.handle, 0, SEEK_CUR)); }

namespace {
rlimit savedOpenFiles;
}

bool limitOpenFiles() {
    if (getrlimit(RLIMIT_NOFILE, &savedOpenFiles) != 0) return false;
    rlimit tight = savedOpenFiles;
    tight.rlim_cur = 64;
    return setrlimit(RLIMIT_NOFILE, &tight) == 0;
}

void restoreOpenFiles() { setrlimit(RLIMIT_NOFILE, &savedOpenFiles); }

}  // namespace filecases
