// The configuration tool on DOS: its arguments from the command tail of the
// program segment prefix, standard input and output through DOS handles 0,
// 1 and 2 (so that `VSETUP --password-stdin < PASSWORT.TXT` works), the
// password keys read as the lock reads them, through the keyboard BIOS with
// the break keys taken for the run; the DOS calls themselves are the
// platform's (src/platform/dos/dos.h, machine.h).
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/system.h"
#include "tools/setup/port_dos.h"
#include "tools/setup/setup_port.h"

namespace {

// The command tail as DOS passed it, copied at the start, and its words.
uint8_t commandTail[128];
TextView words[64];  // a tail of 127 characters has at most 64 words
int wordCount;

// Standard input: a device (keyboard, or NUL, AUX...) or a file.
struct InputKind {
    bool known;
    bool device;
    bool console;
};
InputKind input;

void learnInput() {
    if (input.known) return;
    uint16_t info;
    bool given = standardInputInformation(info);
    input.known = true;
    input.device = given && (info & 0x80) != 0;
    input.console = input.device && (info & 0x01) != 0;
}

// What the run changes of the machine and puts back at its end: DOS break
// checking, the Ctrl-C and Ctrl-Break vector INT 23h, and the keyboard
// BIOS's Ctrl-Break vector INT 1Bh (segment, offset).
struct BreakKeys {
    bool taken;
    uint8_t checking;
    uint16_t vector23[2];
    uint16_t vector1B[2];
};
BreakKeys breakKeys;

}  // namespace

void takeBreakKeys() {
    interruptVector(0x23, breakKeys.vector23[0], breakKeys.vector23[1]);
    interruptVector(0x1B, breakKeys.vector1B[0], breakKeys.vector1B[1]);
    // INT 23h before any DOS call, which could answer a break pending from
    // before the start; INT 1Bh keeps the kernel from learning of a
    // Ctrl-Break at all (FreeDOS answers one with a burst of keys).
    ignoreBreaksFromNowOn();
    setInterruptVector(0x1B, programSegment(), breakIgnoringHandler());
    breakKeys.checking = setBreakChecking(0);
    breakKeys.taken = true;
}

void keepSetupCommandTail() {
    wordCount = splitCommandTail(commandTail, copyCommandTail(commandTail), words, 64);
}

int setupArgumentCount() { return wordCount; }

bool setupArgument(int index, PathText& argument) {
    argument.length = 0;
    argument.text[0] = 0;
    if (index >= wordCount) return false;
    for (uint16_t k = 0; k < words[index].length; ++k) argument.text[k] = static_cast<char>(words[index].data[k]);
    argument.length = words[index].length;
    argument.text[argument.length] = 0;
    return true;
}

void printOut(TextView text) { writeToHandle(1, text); }
void printError(TextView text) { writeToHandle(2, text); }

bool inputIsTerminal() {
    learnInput();
    return input.console;
}

void takeSecretKeys() {}

// At the keyboard, the lock's own read: one key a press, Ctrl-Break the key
// 3 like Ctrl-C, no DOS call that could see a break.
bool readSecretKey(uint8_t& key) {
    learnInput();
    if (!input.console) return readStandardInputByte(key);
    key = readKeyboardKey();
    return true;
}

bool readInputByte(uint8_t& byte) { return readStandardInputByte(byte); }

int inputCharacter(uint8_t lead) { return lead; }

TextView setupCommandName() { return TEXT("VSETUP"); }
bool setupHelpInPages() { return true; }

// DOS reads every key it can type as it was typed.
uint16_t firstKeyTheLockCannotReceive(const uint8_t*, uint16_t count) { return count; }

// DOS's full name of `path` (60h) is the directory of the tool's files.
// DOS judges that it is a directory by entering it (3Bh); its drive's own
// directory is entered again at once.
uint16_t enterSetupDirectory(const char* path) {
    char full[128];
    uint16_t error = fullName(path, full);
    if (error != 0) return error;
    char before[3 + 64];
    uint8_t drive = static_cast<uint8_t>((full[0] | 0x20) - 'a');
    bool onDrive = full[1] == ':' && currentDirectory(drive, before);
    error = changeCurrentDirectory(full);
    if (error != 0) return error;
    if (onDrive) changeCurrentDirectory(before);
    return setFileDirectory(full) ? 0 : dosError::pathNotFound;
}

void currentDirectoryName(PathText& name) {
    name.length = 0;
    if (!currentDirectory(currentDrive(), name.text)) name.text[0] = 0;
    while (name.text[name.length] != 0) ++name.length;
}

TextView clearReadOnlyCommand() { return TEXT("ATTRIB -R "); }

// The one way out of VSETUP: what takeBreakKeys changed put back first
// (break checking while the ignoring INT 23h still stands).
void setupExit(uint8_t code) {
    if (breakKeys.taken) {
        setBreakChecking(breakKeys.checking);
        setInterruptVector(0x1B, breakKeys.vector1B[0], breakKeys.vector1B[1]);
        setInterruptVector(0x23, breakKeys.vector23[0], breakKeys.vector23[1]);
    }
    endProgram(code);
}
