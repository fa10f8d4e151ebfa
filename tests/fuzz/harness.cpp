/*
 * Gives fuzz targets a scratch directory, runs code on the simulated machine and judges how the
 * run went. initialize() has to come first: it sets the start and scratch directories that the
 * other functions share. An InScratch then makes the scratch directory current, so that relative
 * names given to writeFile() and readFile() land there. run() turns a body into an Outcome, which
 * the expect functions check; a mismatch goes to fail(), which does not return.
 */
#include "tests/fuzz/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "src/control/main_flow.h"
#include "src/platform/console.h"
#include "src/platform/system.h"

namespace fuzz {
namespace {

// Absolute path without a trailing slash, empty until initialize() has made the directory.
std::string scratch;
std::string home;  // the directory the fuzzer was started in

void removeScratchDirectory() {
    if (scratch.empty()) return;
    (void)!chdir(scratch.c_str());
    // rmdir() below takes only an empty directory, so the entries go first.
    emptyScratchDirectory();
    (void)!chdir(home.c_str());
    rmdir(scratch.c_str());
}

void goHome() { (void)!chdir(home.c_str()); }

// Closes every descriptor of this process that names a file in the scratch
// directory; returns how many.
int closeScratchDescriptors() {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return 0;
    int own = dirfd(fds);
    int closed = 0;
    int toClose[256];
    int count = 0;
    // The slash keeps a sibling whose name merely begins like the scratch directory's from
    // matching.
    std::string prefix = scratch + "/";
    while (struct dirent* e = readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        int fd = atoi(e->d_name);
        // The listing contains its own descriptor, which is closedir()'s to close.
        if (fd == own) continue;
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) continue;
        // readlink() writes no terminating zero; the size passed above leaves a byte for it.
        target[n] = 0;
        // Only noted here and closed after the loop, so the listing does not change while it is
        // read. A deleted file still matches, as Linux merely appends to the link's target.
        if (strncmp(target, prefix.c_str(), prefix.size()) == 0 && count < 256) toClose[count++] = fd;
    }
    closedir(fds);
    for (int i = 0; i < count; ++i)
        if (close(toClose[i]) == 0) ++closed;
    return closed;
}

}  // namespace

void initialize(int* argc, char*** argv) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        perror("current directory");
        abort();
    }
    home = cwd;
    struct stat st;
    // A memory file system keeps the flushes of every close cheap.
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/vestrik-fuzz-XXXXXX";
    // mkdtemp() replaces the X's in place, so it needs a writable string, and its result points
    // into tmpl.
    char* dir = mkdtemp(&tmpl[0]);
    if (dir == nullptr) {
        perror("scratch directory");
        abort();
    }
    scratch = dir;
    atexit(removeScratchDirectory);

    for (int i = 1; i < *argc; ++i)
        if (strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 || strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0)
            return;
    // Static, like the array below, because the caller's argv goes on pointing into them after the
    // return.
    static std::string prefix = "-artifact_prefix=" + home + "/";
    // Two more slots: the added option and the closing null. With *argc 3 that makes 5: program,
    // option, two arguments, null.
    static char** extended = new char*[*argc + 2];
    extended[0] = (*argv)[0];
    extended[1] = &prefix[0];
    for (int i = 1; i < *argc; ++i) extended[i + 1] = (*argv)[i];
    extended[*argc + 1] = nullptr;
    *argc += 1;
    *argv = extended;
}

InScratch::InScratch() {
    if (scratch.empty() || chdir(scratch.c_str()) != 0) {
        perror("scratch directory");
        abort();
    }
}

InScratch::~InScratch() { goHome(); }

void emptyScratchDirectory() {
    DIR* dir = opendir(scratch.c_str());
    if (dir == nullptr) return;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::string path = scratch + "/" + e->d_name;
        // unlink() refuses a directory, which rmdir() then takes.
        if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
    closedir(dir);
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write %s", name);
    size_t done = 0;
    while (done < size) {
        // write() may take fewer bytes than asked, so the loop goes on from what is done.
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) fail("cannot write %s", name);
        done += static_cast<size_t>(n);
    }
    close(fd);
}

void writeFile(const char* name, const std::string& bytes) {
    writeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool readFile(const char* name, std::string& bytes) {
    bytes.clear();
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

Outcome run(const std::function<void()>& body, const std::string& keys) {
    sim::reset();
    consoleStart(stopForWantOfKeys);
    clearProgramState();
    sim::pushKeys(keys);
    Outcome o{};
    // Gives `ended` a defined value for a body that returns.
    o.ended = sim::ProgramEnded{sim::Ending::Exit, -1};
    o.returned = sim::runUntilEnd(body, o.ended);
    // Goes by path, not by who opened the file: one that a target holds open there across run() is
    // closed and counted too.
    o.filesLeftOpen = closeScratchDescriptors();
    return o;
}

std::string describe(const Outcome& o) {
    if (o.returned) return "returned";
    switch (o.ended.ending) {
    case sim::Ending::Exit: return "exit " + std::to_string(o.ended.code);
    case sim::Ending::ColdRestart: return "cold restart";
    case sim::Ending::KeysExhausted: return "keys exhausted";
    }
    return "?";
}

std::string textOf(TextView v) { return std::string(reinterpret_cast<const char*>(v.data), v.length); }

// Quotes and backslashes are escaped as well, so an escape cannot be mistaken for text: a, quote,
// LF gives "a\x22\x0A" (3 bytes). The limit counts input bytes, and the size shown is the full
// one.
std::string printable(const std::string& bytes, size_t limit) {
    std::string s = "\"";
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 32 && c < 127 && c != '"' && c != '\\') s.push_back(static_cast<char>(c));
        else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    if (bytes.size() > limit) s += "...";
    return s + "\" (" + std::to_string(bytes.size()) + " bytes)";
}

void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "\n*** broken rule: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    // abort() does not run atexit handlers, so the directory is removed here.
    removeScratchDirectory();
    abort();
}

void expectReturned(const Outcome& o, const char* what) {
    if (!o.returned) fail("%s: expected to return, but the run ended (%s)", what, describe(o).c_str());
    if (o.filesLeftOpen != 0) fail("%s: returned with %d file(s) left open", what, o.filesLeftOpen);
}

std::string keptForAppend(const std::string& old) {
    // With 200 bytes the search starts at 72: a mark at 71 is ignored, one at 72 counts.
    size_t tail = old.size() > 128 ? old.size() - 128 : 0;
    // A mark with a line end after it is passed over and the next one tried: in "ab\x1A"
    // "cd\r\nef\x1Ag" the mark at 2 stays and the one at 9 cuts, keeping 9 bytes.
    for (size_t mark = old.find('\x1A', tail); mark != std::string::npos; mark = old.find('\x1A', mark + 1))
        if (old.find_first_of("\r\n", mark) == std::string::npos) return old.substr(0, mark);
    return old;
}

void expectRuntimeError(const Outcome& o, int code, const char* what) {
    if (o.returned || o.ended.ending != sim::Ending::Exit || o.ended.code != code)
        fail("%s: expected the run-time error stop %d, got %s", what, code, describe(o).c_str());
}

}  // namespace fuzz

// Every target starts the same way; libFuzzer calls this once per process.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}
