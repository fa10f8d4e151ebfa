// The lock's help and version texts, and what its command line asks.
#include "src/control/help.h"

#include "src/base/version.h"

namespace {

// How a program is called for its help: "NAME HELPWORD".
void printHelpCall(void (*print)(TextView), TextView program, TextView helpWord) {
    print(program);
    print(TEXT(" "));
    print(helpWord);
}

// The last line of the version and of the help, kept once in the program.
void printCopyright(void (*print)(TextView)) { print(TEXT(VESTRIK_COPYRIGHT "\r\n")); }

}  // namespace

CommandRequest commandWordRequest(TextView word, bool (*same)(TextView, const char*)) {
    static const char* const words[] = {"--help", "-h", "/?", "-?", "--version"};
    // The position in the table decides the answer: indexes 0 to 3 ask for the help and 4 for the
    // version, so "-?" (3) gives showHelp and "--version" (4) showVersion. A word added here also
    // needs the loop bound 5 and the split at 4 adjusted.
    for (int i = 0; i < 5; ++i)
        if (same(word, words[i])) return i < 4 ? CommandRequest::showHelp : CommandRequest::showVersion;
    return CommandRequest::runLock;
}

CommandRequest commandRequest(int count, const TextView* words) {
    // Tested before words[0] is read, so a count of 0 needs no valid array. Two words run the lock
    // even when one is "--help".
    if (count != 1) return CommandRequest::runLock;
    // The lambda captures nothing, which lets it pass as a plain function pointer.
    return commandWordRequest(words[0], [](TextView a, const char* b) { return sameText(a, asciiView(b)); });
}

void writeVersion(void (*print)(TextView)) {
    print(TEXT(VESTRIK_TITLE "\r\n"));
    printCopyright(print);
}

void writeHelp(const HelpNames& names, void (*print)(TextView)) {
    print(TEXT(VESTRIK_TITLE " - Zugangssperre beim Start des PCs\r\n\r\n"));
    if (names.about.length != 0) {
        print(names.about);
        print(TEXT("\r\n"));
    }
    print(TEXT("Aufruf: "));
    print(names.lock);
    print(TEXT(" startet die Sperre.\r\n        "));
    printHelpCall(print, names.lock, names.helpWord);
    print(TEXT(" zeigt diese Hilfe, "));
    print(names.lock);
    print(TEXT(" --version die Version.\r\n\r\n"
               "Die Sperre fragt nach dem Paßwort und läßt den Start nur nach dem\r\n"
               "richtigen weitergehen. Sie läuft im eigenen Verzeichnis: dort liegen\r\n"
               "Vestrik.001 (das Paßwort), Vestrik.002 (die Einstellungen) und\r\n"
               "Vestrik.003 (die Sperrzeit); dort schreibt sie Logbuch.log und\r\n"
               "Vestrik.004 (die Fehlversuche).\r\nEinrichten: "));
    print(names.setup);
    print(TEXT(" (Hilfe: "));
    printHelpCall(print, names.setup, names.helpWord);
    print(TEXT(")\r\n\r\n"
               "Ende: 0 richtiges Paßwort, 2 Installation unvollständig, sonst die\r\n"
               "Nummer eines Laufzeitfehlers. Nach zu vielen Fehlversuchen läuft die\r\n"
               "Sperrzeit ab, "));
    print(names.restart);
    print(TEXT("\r\n\r\n"));
    printCopyright(print);
}

bool printRequestedText(int count, const TextView* words, const HelpNames& names, void (*print)(TextView)) {
    switch (commandRequest(count, words)) {
    case CommandRequest::showHelp: writeHelp(names, print); return true;
    case CommandRequest::showVersion: writeVersion(print); return true;
    case CommandRequest::runLock: break;
    }
    return false;
}
