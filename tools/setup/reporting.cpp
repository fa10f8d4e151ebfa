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

void say(const char* text) {
    Message m(printOut);
    m.add(text);
    m.end();
}

void sayError(const char* text) {
    Message m(printError);
    m.add(text);
    m.end();
}

[[noreturn]] void refuse(Message& m) {
    m.end();
    m.add(CTEXT("Nichts geschrieben. Hilfe: "));
    m.add(setupCommandName());
    m.add(setupHelpInPages() ? CTEXT(" /?") : CTEXT(" --help"));
    m.end();
    finish(exitRefused);
}

// "Fehler 5 (Zugriff verweigert)": the number and what it means.
void addError(Message& m, uint16_t error) {
    m.add(CTEXT("Fehler "));
    m.addNumber(error);
    TextView meaning = fileErrorMeaning(error);
    if (meaning.length == 0) return;
    m.add(" (");
    m.add(meaning);
    m.add(")");
}

void addFileError(Message& m, const char* name, uint16_t error) {
    m.add(name);
    m.add(": ");
    addError(m, error);
}

void addFileFailure(Message& m, uint16_t error, const char* doing, const char* name) {
    addDirectory(m);
    m.add(": ");
    addError(m, error);
    m.add(doing);
    m.add(name);
    m.add(".");
}

// 'Verzeichnis "inner"': as --dir names it, else the current one's full name.
void addDirectory(Message& m) {
    m.add(CTEXT("Verzeichnis "));
    if (options.hasDirectory) {
        m.addQuoted(TextView{reinterpret_cast<const uint8_t*>(options.directory.text), options.directory.length});
        return;
    }
    PathText current;
    currentDirectoryName(current);
    m.addQuoted(TextView{reinterpret_cast<const uint8_t*>(current.text), current.length});
}

}  // namespace setup
