// The configuration tool on DOS: its arguments from the command tail of the
// program segment prefix, standard input and output through DOS handles 0,
// 1 and 2 (so that `VSETUP --password-stdin < PASSWORT.TXT` works), the
// password keys read like the lock reads them; the DOS calls themselves are
// the platform's (src/platform/dos/dos.h).
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "tools/setup/setup_port.h"

namespace {

// The command tail as DOS passed it, copied at the start.
char commandTail[128];
uint8_t commandTailLength;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

TextView clearReadOnlyCommand() { return TEXT("ATTRIB -R "); }

void setupExit(uint8_t code) { endProgram(code); }

// VSETUP.COM: the start-up code hands over to the tool.
extern "C" [[noreturn]] void comMain() {
    installCriticalErrorHandler();
    commandTailLength = copyCommandTail(reinterpret_cast<uint8_t*>(commandTail));
    setupMain();
}
