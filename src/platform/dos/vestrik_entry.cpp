// VESTRIK.COM: the start-up code hands over to the lock's main flow, unless
// the command tail asks for the help (`VESTRIK /?`) or the version: those
// are written to standard output (DOS handle 1, so `VESTRIK /? > FILE`
// works) and the program ends with ERRORLEVEL 0, having touched no file
// and not drawn on the screen.
#include "src/control/help.h"
#include "src/control/main_flow.h"
#include "src/platform/dos/machine.h"

namespace {

// The command tail of the program segment prefix: its length at 80h, the
// text from 81h. Copied before anything can reuse that area.
uint8_t commandTail[128];

void printOut(TextView text) {
    if (text.length == 0) return;  // a write of 0 bytes would mean something else to DOS
    Registers r{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = text.length;
    r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text.data));
    intcall(0x21, r);
}

// The words of the command tail (at most two are kept: more than one is
// not a request anyway); returns how many there are.
int commandWords(TextView* words) {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    if (length > 127) length = 127;
    uint8_t n = 0;
    for (; n < length; ++n) {
        uint8_t c = farRead8(segment, static_cast<uint16_t>(0x81 + n));
        if (c == '\r') break;
        commandTail[n] = c;
    }
    int count = 0;
    uint8_t i = 0;
    while (i < n) {
        while (i < n && (commandTail[i] == ' ' || commandTail[i] == '\t')) ++i;
        if (i == n) break;
        uint8_t start = i;
        while (i < n && commandTail[i] != ' ' && commandTail[i] != '\t') ++i;
        if (count < 2) words[count] = TextView{commandTail + start, static_cast<uint16_t>(i - start)};
        ++count;
    }
    return count;
}

[[noreturn]] void endWithZero() {
    Registers r{};
    r.ax = 0x4C00;
    intcall(0x21, r);
    for (;;) {
    }
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    TextView words[2];
    switch (commandRequest(commandWords(words), words)) {
    case CommandRequest::showHelp:
        writeHelp(HelpNames{TEXT("VESTRIK"), TEXT("/?"), TEXT("VSETUP"), TEXT("dann startet der Rechner neu.")},
                  printOut);
        endWithZero();
    case CommandRequest::showVersion:
        writeVersion(printOut);
        endWithZero();
    case CommandRequest::runLock:
        break;
    }
    vestrikMain();
}
