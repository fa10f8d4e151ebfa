// The configuration tool's messages: what it says on standard output and
// standard error, the error numbers with their meanings, and where.
#include "tools/setup/setup_run.h"

namespace setup {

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

void refuse(Message& m) {
    m.end();
    m.add(CTEXT("Nichts geschrieben. Hilfe: "));
    m.add(setupCommandName());
    m.add(setupHelpInPages() ? CTEXT(" /?") : CTEXT(" --help"));
    m.end();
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

void addFileFailure(Message& m, const Directory& directory, uint16_t error, const char* doing, const char* name) {
    addDirectory(m, directory);
    m.add(": ");
    addError(m, error);
    m.add(doing);
    m.add(name);
    m.add(".");
}

// 'Verzeichnis "inner"': as --dir names it, else the current one's full name.
void addDirectory(Message& m, const Directory& directory) {
    m.add(CTEXT("Verzeichnis "));
    PathText current;
    if (directory.length == 0) currentDirectoryName(current);
    const PathText& named = directory.length != 0 ? directory : current;
    m.addQuoted(TextView{reinterpret_cast<const uint8_t*>(named.text), named.length});
}

}  // namespace setup
