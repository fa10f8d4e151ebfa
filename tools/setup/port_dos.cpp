// The configuration tool on DOS: its arguments from the command tail of the
// program segment prefix, standard input and output through DOS handles 0,
// 1 and 2 (so that `VSETUP --password-stdin < PASSWORT.TXT` works), the
// password keys read like the lock reads them, and DOS file renaming.
#include "src/platform/dos/machine.h"
#include "tools/setup/setup_port.h"

namespace {

// The command tail as DOS passed it: its length at 80h of the program
// segment prefix, the text from 81h, ended by a CR. Copied at the start,
// before anything can reuse that area.
char commandTail[128];
uint8_t commandTailLength;

void copyCommandTail() {
    uint16_t segment = programSegment();
    uint8_t length = farRead8(segment, 0x80);
    if (length > 127) length = 127;
    uint8_t n = 0;
    for (; n < length; ++n) {
        char c = static_cast<char>(farRead8(segment, static_cast<uint16_t>(0x81 + n)));
        if (c == '\r') break;
        commandTail[n] = c;
    }
    commandTail[n] = 0;
    commandTailLength = n;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

uint16_t nearAddress(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

void writeHandle(uint16_t handle, TextView text) {
    if (text.length == 0) return;  // a write of 0 bytes would mean something else to DOS
    Registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = text.length;
    r.dx = nearAddress(text.data);
    intcall(0x21, r);
}

// Standard input: a device (keyboard, or NUL, AUX...) or a file.
struct InputKind {
    bool known;
    bool device;
    bool console;
};
InputKind input;

void learnInput() {
    if (input.known) return;
    Registers r{};
    r.ax = 0x4400;  // device information of handle 0
    r.bx = 0;
    intcall(0x21, r);
    input.known = true;
    input.device = !r.carry && (r.dx & 0x80) != 0;
    input.console = input.device && (r.dx & 0x01) != 0;
}

// One byte of standard input through handle 0; false at its end.
bool readInputByte(uint8_t& byte) {
    Registers r{};
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = nearAddress(&byte);
    intcall(0x21, r);
    return !r.carry && r.ax == 1;
}

// A CR ends a line; an LF right after it belongs to the same line end.
bool lineFeedMayFollow;

}  // namespace

int setupArgumentCount() {
    int count = 0;
    uint8_t i = 0;
    while (i < commandTailLength) {
        while (i < commandTailLength && isBlank(commandTail[i])) ++i;
        if (i == commandTailLength) break;
        ++count;
        while (i < commandTailLength && !isBlank(commandTail[i])) ++i;
    }
    return count;
}

bool setupArgument(int index, PathText& argument) {
    argument.length = 0;
    argument.text[0] = 0;
    int count = 0;
    uint8_t i = 0;
    while (i < commandTailLength) {
        while (i < commandTailLength && isBlank(commandTail[i])) ++i;
        if (i == commandTailLength) break;
        uint8_t start = i;
        while (i < commandTailLength && !isBlank(commandTail[i])) ++i;
        if (count++ == index) {
            uint16_t n = 0;
            for (uint8_t k = start; k < i; ++k) argument.text[n++] = commandTail[k];
            argument.text[n] = 0;
            argument.length = n;
            return true;
        }
    }
    return false;
}

void printOut(TextView text) { writeHandle(1, text); }
void printError(TextView text) { writeHandle(2, text); }

bool inputIsTerminal() {
    learnInput();
    return input.console;
}

bool readSecretKey(uint8_t& key) {
    learnInput();
    if (!input.device) return readInputByte(key);
    // Character input without echo; an extended key is 0, then its scan code.
    Registers r{};
    r.ax = 0x0700;
    intcall(0x21, r);
    key = static_cast<uint8_t>(r.ax & 0xFF);
    return true;
}

bool readInputLine(uint8_t* line, uint16_t capacity, uint16_t& length, bool& tooLong) {
    length = 0;
    tooLong = false;
    bool anything = false;
    uint8_t byte;
    while (readInputByte(byte)) {
        if (lineFeedMayFollow) {
            lineFeedMayFollow = false;
            if (byte == '\n') continue;
        }
        if (byte == 26) break;  // Ctrl-Z: the end of the input
        anything = true;
        if (byte == '\r') {
            lineFeedMayFollow = true;
            return true;
        }
        if (byte == '\n') return true;
        if (length < capacity) line[length++] = byte;
        else tooLong = true;
    }
    return anything;
}

// DOS reads every key it can type as it was typed.
TextView setupCommandName() { return TEXT("VSETUP"); }
bool setupHelpInPages() { return true; }

uint16_t firstKeyTheLockCannotReceive(const uint8_t*, uint16_t count) { return count; }

void setupExit(uint8_t code) {
    Registers r{};
    r.ax = static_cast<uint16_t>(0x4C00 | code);
    intcall(0x21, r);
    for (;;) {
    }
}

// VSETUP.COM: the start-up code hands over to the tool.
extern "C" [[noreturn]] void comMain() {
    installCriticalErrorHandler();
    copyCommandTail();
    setupMain();
}
