// The configuration tool on DOS: its arguments from the command tail of the
// program segment prefix, standard input and output through DOS handles 0,
// 1 and 2 (so that `VSETUP --password-stdin < PASSWORT.TXT` works), the
// password keys read like the lock reads them; the DOS calls themselves are
// the platform's (src/platform/dos/dos.h).
#include "src/platform/dos/dos.h"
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

}  // namespace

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

bool readSecretKey(uint8_t& key) {
    learnInput();
    if (!input.device) return readStandardInputByte(key);
    key = readKeyWithoutEcho();
    return true;
}

bool readInputByte(uint8_t& byte) { return readStandardInputByte(byte); }

int inputCharacter(uint8_t lead) { return lead; }

TextView setupCommandName() { return TEXT("VSETUP"); }
bool setupHelpInPages() { return true; }

// DOS reads every key it can type as it was typed.
uint16_t firstKeyTheLockCannotReceive(const uint8_t*, uint16_t count) { return count; }

void currentDirectoryName(PathText& name) {
    name.length = 0;
    if (!currentDirectory(currentDrive(), name.text)) name.text[0] = 0;
    while (name.text[name.length] != 0) ++name.length;
}

TextView clearReadOnlyCommand() { return TEXT("ATTRIB -R "); }

void setupExit(uint8_t code) { endProgram(code); }
