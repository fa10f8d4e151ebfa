// The configuration tool's messages: what it says on standard output and
// standard error, the error numbers with their meanings, and the end of a
// run with the secrets wiped.
#include "tools/setup/setup_run.h"

namespace setup {

void wipeSecrets() {
    forgetSecret(typedKeys, sizeof typedKeys);
    forgetSecret(inputLine, sizeof inputLine);
    forgetSecret(&newPassword, sizeof newPassword);
    forgetSecret(&repeatedPassword, sizeof repeatedPassword);
    forgetSecret(&existingPassword, sizeof existingPassword);
    forgetSecret(recordBytes, sizeof recordBytes);
}

[[noreturn]] void finish(uint8_t code) {
    wipeSecrets();
    setupExit(code);
}

void say(TextView text) {
    printOut(text);
    printOut(TEXT("\r\n"));
}

// A text as lines of at most 79 characters, broken at blanks, so that it
// reads well on an 80-column screen.
static void printWrapped(void (*print)(TextView), TextView text) {
    constexpr uint16_t width = 79;
    uint16_t start = 0;
    while (text.length - start > width) {
        uint16_t cut = start + width;
        while (cut > start && text.data[cut] != ' ') --cut;
        if (cut == start) cut = start + width;  // a word longer than a line
        print(TextView{text.data + start, static_cast<uint16_t>(cut - start)});
        print(TEXT("\r\n"));
        start = cut;
        while (start < text.length && text.data[start] == ' ') ++start;
    }
    print(TextView{text.data + start, static_cast<uint16_t>(text.length - start)});
    print(TEXT("\r\n"));
}

// The message on standard output.
void sayMessage() {
    printWrapped(printOut, message.view());
    message.clear();
}

// The message on standard error.
void complain() {
    printWrapped(printError, message.view());
    message.clear();
}

[[noreturn]] void refuse() {
    complain();
    printError(TEXT("Nichts geschrieben. Hilfe: "));
    printError(setupCommandName());
    printError(setupHelpInPages() ? TEXT(" /?\r\n") : TEXT(" --help\r\n"));
    finish(exitRefused);
}

// "Fehler 5 (Zugriff verweigert)": the number and what it means.
void addError(uint16_t error) {
    message.add(TEXT("Fehler "));
    message.addNumber(error);
    TextView meaning = fileErrorMeaning(error);
    if (meaning.length == 0) return;
    message.add(" (");
    message.add(meaning);
    message.add(")");
}

void addFileError(const char* name, uint16_t error) {
    message.add(name);
    message.add(": ");
    addError(error);
}

// 'Verzeichnis "inner"': as --dir names it, else the current one's full name.
void addDirectory() {
    message.add(TEXT("Verzeichnis "));
    if (options.hasDirectory) {
        message.addQuoted(TextView{reinterpret_cast<const uint8_t*>(options.directory.text), options.directory.length});
        return;
    }
    PathText current;
    currentDirectoryName(current);
    message.addQuoted(TextView{reinterpret_cast<const uint8_t*>(current.text), current.length});
}

}  // namespace setup
