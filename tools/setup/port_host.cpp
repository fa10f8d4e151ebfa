// The configuration tool on Linux: arguments, standard input and output in
// UTF-8 (code page 437 inside), the password keys read from the terminal
// raw and without echo and decoded like the lock's keyboard (the terminal
// module of src/platform/host), and renaming files. The terminal is given
// back as it was on every way out: the end of the tool and the signals
// that end it (the tool's main sees to those).
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "src/base/utf8.h"
#include "src/platform/system.h"
#include "src/platform/host/keydecode.h"
#include "src/platform/host/terminal_keys.h"
#include "src/platform/host/terminal_modes.h"
#include "src/platform/host/terminal_output.h"
#include "tools/setup/setup_port.h"
#include "tools/setup/port_host.h"

namespace {

int argumentTotal;
char** arguments;

// Input as the lock reads its keyboard, with Ctrl-C the key 3; output
// processing stays on, so that a line end still returns the cursor; keys
// typed before the password was asked for are thrown away.
constexpr TerminalUse passwordUse = {.outputProcessing = true, .signalKeys = false, .keepTypedAhead = false};

// One byte of standard input; false at its end or on an error.
bool readByte(uint8_t& byte) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

void setupArguments(int argc, char** argv) {
    argumentTotal = argc;
    arguments = argv;
}

// --- setup_port.h ------------------------------------------------------------------------

TextView setupCommandName() { return TEXT("vestrik-setup"); }
// A terminal scrolls back, and a pipe goes to a pager: the whole help at once.
bool setupHelpInPages() { return false; }

int setupArgumentCount() { return argumentTotal > 0 ? argumentTotal - 1 : 0; }

bool setupArgument(int index, PathText& argument) {
    if (index < 0 || index >= setupArgumentCount()) return false;
    const char* a = arguments[index + 1];
    size_t n = strlen(a);
    if (n >= sizeof argument.text) n = sizeof argument.text - 1;
    memcpy(argument.text, a, n);
    argument.text[n] = 0;
    argument.length = static_cast<uint16_t>(n);
    return true;
}

void printOut(TextView text) { writeText(STDOUT_FILENO, text); }
void printError(TextView text) { writeText(STDERR_FILENO, text); }

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void takeSecretKeys() {
    if (terminalTaken()) return;
    TypedAhead typedAhead;
    if (takeTerminal(passwordUse, typedAhead)) startTerminalKeys(false, typedAhead);
}

bool readSecretKey(uint8_t& key) {
    takeSecretKeys();
    return terminalTaken() && readTerminalKey(key, nullptr) == KeyRead::Key;
}

bool readInputByte(uint8_t& byte) {
    // A terminal given as standard input is read in its line mode.
    terminalRestore();
    return readByte(byte);
}

int inputCharacter(uint8_t lead) {
    uint8_t bytes[4] = {lead};
    uint32_t cp = 0;
    int more = utf8::continuationsAfter(lead, cp);
    if (more < 0) return -1;
    // The continuation bytes the lead byte announces, no further than the
    // first byte that is none.
    for (int i = 1; i <= more; ++i)
        if (!readByte(bytes[i]) || !utf8::isContinuation(bytes[i])) return -1;
    return utf8::decode(bytes, static_cast<size_t>(more + 1), cp) == more + 1 ? cp437::fromCodePoint(cp) : -1;
}

uint16_t firstKeyTheLockCannotReceive(const uint8_t* keys, uint16_t count) {
    return static_cast<uint16_t>(firstKeyNotGiven(keys, count));
}

uint16_t enterSetupDirectory(const char* path) { return changeDirectory(path); }

void currentDirectoryName(PathText& name) {
    if (getcwd(name.text, sizeof name.text) == nullptr) name.text[0] = 0;
    name.length = static_cast<uint16_t>(strlen(name.text));
}

TextView clearReadOnlyCommand() { return TEXT("chmod u+w "); }

void setupExit(uint8_t code) {
    terminalRestore();
    // The last keys read stay nowhere in memory.
    wipeTerminalKeys();
    exit(code);
}
