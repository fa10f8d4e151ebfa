// FILECASE.COM, a test program: the cases of the file layer
// (tests/shared/file_cases.h) with the DOS files, each in a directory of
// its own (C00, C01, ...) below the current one. "FILECASE /A" says that
// the drive keeps the DOS attributes of its files (a FAT disk); without it
// the cases that need them are skipped. Each case adds its lines to
// FILECASE.TXT in the current directory as it ends:
//   ok NAME (N checks)
//   FAIL NAME (F of N checks failed)
//     line L [row]: what failed ...
//   skip NAME (why)
// and the last line is "done"; ERRORLEVEL 0 when no case failed, else 1.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tests/shared/file_cases.h"

namespace filecases {

const char pathSeparator = '\\';
const char listSeparator = ';';

namespace {

// One INT 21h call with a name in DS:DX; the carry flag tells failure.
bool callWithName(uint16_t ax, uint16_t cx, const char* name) {
    Registers r{};
    r.ax = ax;
    r.cx = cx;
    r.dx = nearAddress(name);
    intcall(0x21, r);
    return !r.carry;
}

bool openRaw(const char* name, uint16_t ax, uint16_t& handle) {
    Registers r{};
    r.ax = ax;
    r.dx = nearAddress(name);
    intcall(0x21, r);
    handle = r.ax;
    return !r.carry;
}

void closeRaw(uint16_t handle) {
    Registers r{};
    r.ax = 0x3E00;
    r.bx = handle;
    intcall(0x21, r);
}

bool seekRaw(uint16_t handle, uint8_t method, uint32_t offset, uint32_t& position) {
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4200 | method);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    intcall(0x21, r);
    position = (static_cast<uint32_t>(r.dx) << 16) | r.ax;
    return !r.carry;
}

// Reads (3Fh) or writes (40h) count bytes; false unless all of them went.
bool transferRaw(uint16_t ax, uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    Registers r{};
    r.ax = ax;
    r.bx = handle;
    r.cx = count;
    r.dx = nearAddress(data);
    intcall(0x21, r);
    done = r.carry ? 0 : r.ax;
    return !r.carry;
}

}  // namespace

bool writeFile(const char* name, const uint8_t* bytes, uint32_t length) {
    uint16_t handle;
    if (!openRaw(name, 0x3C00, handle)) return false;
    uint16_t done = 0;
    bool ok = length > 0xFFFF ? false
                              : length == 0 || (transferRaw(0x4000, handle, bytes, static_cast<uint16_t>(length), done) &&
                                                done == length);
    closeRaw(handle);
    return ok;
}

bool readFilePart(const char* name, uint32_t offset, uint8_t* bytes, uint16_t count, uint16_t& got, uint32_t& size) {
    got = 0;
    uint16_t handle;
    if (!openRaw(name, 0x3D00, handle)) return false;
    uint32_t position;
    bool ok = seekRaw(handle, 2, 0, size);
    if (ok && offset < size) ok = seekRaw(handle, 0, offset, position) && transferRaw(0x3F00, handle, bytes, count, got);
    closeRaw(handle);
    return ok;
}

bool makeDirectory(const char* name) { return callWithName(0x3900, 0, name); }

bool makeReadOnly(const char* name) { return callWithName(0x4301, fileAttribute::readOnly, name); }

// The current drive (19h) and its current directory (47h, without the
// drive and the first '\').
bool currentDirectory(char* text, uint16_t capacity) {
    if (capacity < 68) return false;
    Registers r{};
    r.ax = 0x1900;
    intcall(0x21, r);
    text[0] = static_cast<char>('A' + r.al());
    text[1] = ':';
    text[2] = '\\';
    r = Registers{};
    r.ax = 0x4700;
    r.dx = 0;  // the current drive
    r.si = nearAddress(text + 3);
    intcall(0x21, r);
    if (r.carry) return false;
    return true;
}

uint32_t positionOf(const RecordFile& f) {
    uint32_t position = 0;
    seekRaw(static_cast<uint16_t>(f.handle), 1, 0, position);
    return position;
}

// DOS gives a program its own table of 20 handles: small enough already.
bool limitOpenFiles() { return true; }
void restoreOpenFiles() {}

}  // namespace filecases

namespace {

using namespace filecases;

Outcome outcome;
// The line of a case's result.
Outcome summary;
char reportName[96];

// The text goes to the end of the report, each '\n' as CR LF.
void report(const char* text) {
    uint8_t bytes[2 * sizeof outcome.text];
    uint16_t used = 0;
    for (uint16_t i = 0; text[i] != 0 && used + 2u <= sizeof bytes; ++i) {
        if (text[i] == '\n') bytes[used++] = '\r';
        bytes[used++] = static_cast<uint8_t>(text[i]);
    }
    uint16_t handle;
    uint32_t end;
    uint16_t done;
    if (openRaw(reportName, 0x3D02, handle)) {
        seekRaw(handle, 2, 0, end);
        transferRaw(0x4000, handle, bytes, used, done);
        closeRaw(handle);
    }
}

// True when the command line holds "/A" (or "/a").
bool attributesKept() {
    uint8_t tail[128];
    uint8_t length = copyCommandTail(tail);
    for (uint8_t i = 0; i + 1 < length; ++i)
        if (tail[i] == '/' && (tail[i + 1] | 0x20) == 'a') return true;
    return false;
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    const bool attributes = attributesKept();
    // The report lies in the starting directory, named by its full path,
    // since each case runs in a directory of its own.
    if (!currentDirectory(reportName, sizeof reportName - 14)) endProgram(3);
    uint16_t n = 0;
    while (reportName[n] != 0) ++n;
    if (reportName[n - 1] != '\\') reportName[n++] = '\\';
    for (const char* s = "FILECASE.TXT"; *s != 0; ++s) reportName[n++] = *s;
    reportName[n] = 0;
    if (!writeFile(reportName, nullptr, 0)) endProgram(3);

    bool failed = false;
    for (uint16_t i = 0; i < caseCount; ++i) {
        const Case& c = cases[i];
        clear(summary);
        if (c.where == Where::linuxOnly) {
            say(summary, "skip ");
            say(summary, c.name);
            say(summary, " (Linux only)\n");
        } else if (c.needsAttributes && !attributes) {
            say(summary, "skip ");
            say(summary, c.name);
            say(summary, " (the drive keeps no attributes)\n");
        } else {
            char directory[4] = {'C', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
            clear(outcome);
            if (!makeDirectory(directory) || changeDirectory(directory) != 0) {
                say(summary, "FAIL ");
                say(summary, c.name);
                say(summary, " (no directory of its own)\n");
                failed = true;
            } else {
                runCase(c, outcome);
                changeDirectory("..");
                say(summary, outcome.failures == 0 ? "ok " : "FAIL ");
                say(summary, c.name);
                say(summary, " (");
                if (outcome.failures != 0) {
                    sayNumber(summary, outcome.failures);
                    say(summary, " of ");
                }
                sayNumber(summary, outcome.checks);
                say(summary, outcome.failures != 0 ? " checks failed)\n" : " checks)\n");
                failed = failed || outcome.failures != 0 || outcome.checks == 0;
            }
        }
        report(summary.text);
        if (summary.text[0] != 's') report(outcome.text);
    }
    report("done\n");
    endProgram(failed ? 1 : 0);
}
