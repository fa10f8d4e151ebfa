// VLOCK.COM, the lock of the running PC: loaded after the boot gate (a line
// in the start-up batch file), it stays in memory and locks the PC on its
// hotkey (Ctrl+Alt+L unless /T: names another key) and, with /I:, after a
// time without a key, with the installation's password, attempts, lockout
// and logs (src/control/resident_lock.h). `VLOCK /U` unloads it again,
// `VLOCK /?` prints its help.
//
// This file is the start-up part: the linker script puts it after the
// resident part, and its bytes go back to DOS when the program stays.
#include "src/base/decimal.h"
#include "src/base/utf8.h"
#include "src/base/version.h"
#include "src/control/help.h"
#include "src/control/resident_lock.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/dos/resident.h"

namespace {

// Turns the command tail into one of four outcomes: help or version text, unloading, a refusal, or
// staying in memory. comMain splits the tail into words, readOptions turns them into an Options
// record, and findDirectory and checkFiles settle the installation directory before stayResident
// gets the settings. The buffers here are shared state: findDirectory fills directory and
// truename, and later messages read them. Refusals end the program through sayAndEnd, with 1 for
// bad words or a wrong load state, 2 for directory or files, and 3 when unloading does not
// succeed.
uint8_t commandTail[128];
char ownPath[128];
char directory[128];
// Written by fullName, so it may be read only after findDirectory has succeeded; a message about
// its failure must use directory instead.
char truename[128];

void say(TextView text) { writeToHandle(1, text); }
void sayNumber(uint32_t n) {
    // Ten digits hold the largest 32-bit value, 4294967295.
    uint8_t digits[10];
    say(TextView{digits, decimalDigits(n, digits)});
}
[[noreturn]] void sayAndEnd(TextView text, uint8_t code) {
    say(text);
    endProgram(code);
}

void writeResidentHelp() {
    say(TEXT(VESTRIK_TITLE " - VLOCK, die Sperre des laufenden Rechners\r\n\r\n"
             "Aufruf: VLOCK [VERZEICHNIS] [/T:TASTE] [/I:ZEIT]   lädt die Sperre\r\n"
             "        VLOCK /U                                  entfernt sie wieder\r\n\r\n"
             "VERZEICHNIS  das der Installation (VESTRIK.001 bis .003, LOGBUCH.LOG);\r\n"
             "             ohne Angabe das von VLOCK.COM\r\n"
             "/T:TASTE     Strg+Alt+TASTE sperrt den Rechner (ein Buchstabe, sonst L)\r\n"
             "/I:ZEIT      sperrt auch nach ZEIT Minuten ohne Tastendruck (1 bis 999;\r\n"
             "             mit S dahinter Sekunden, etwa /I:30S)\r\n\r\n"
             "Gesperrt fragt VLOCK nach dem Paßwort der Installation, mit deren\r\n"
             "Versuchen, Sperrzeit und Logbuch; danach geht es weiter, wo es stand.\r\n"
             "VLOCK /U geht nur, solange VLOCK das zuletzt geladene residente Programm\r\n"
             "ist.\r\n\r\n"
             "    VLOCK /?          zeigt diese Hilfe (auch --help)\r\n"
             "    VLOCK --version   zeigt die Version\r\n\r\n"));
    say(TEXT(VESTRIK_COPYRIGHT "\r\n"));
}

// The scan codes of the letters A to Z (the keys' places on the keyboard).
constexpr uint8_t letterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The defaults stand for options not given: idleTime refuses a zero, so idleSeconds 0 can only
// mean no /I:, and directory length 0 means that VLOCK.COM's own directory is used.
struct Options {
    bool unload = false;
    uint8_t hotkey = 'L';
    uint32_t idleSeconds = 0;
    TextView directory{nullptr, 0};
};

// readOptions relies on this not returning: a word it can't place never reaches the later steps.
[[noreturn]] void refuseWord(TextView word) {
    say(TEXT("VLOCK: unbekannte Angabe "));
    say(word);
    sayAndEnd(TEXT(". VLOCK /? zeigt die Hilfe.\r\n"), 1);
}

// "/I:10" ten minutes, "/I:30S" thirty seconds; false for anything else.
bool idleTime(TextView value, uint32_t& seconds) {
    uint16_t n = value.length;
    // The S is taken off before the digits are counted, so "999S" passes the length limit and a
    // lone "S" is refused as empty.
    bool inSeconds = n > 0 && asciiUpper(value.data[n - 1]) == 'S';
    if (inSeconds) --n;
    // Three digits at most keep the result small: 999 minutes are 59940 seconds.
    if (n == 0 || n > 3) return false;
    uint32_t number = 0;
    for (uint16_t i = 0; i < n; ++i) {
        if (!isDecimalDigit(value.data[i])) return false;
        number = number * 10 + (value.data[i] - '0');
    }
    if (number == 0) return false;
    // Written only on success, so a refused value leaves the caller's seconds untouched. "10"
    // gives 600, "30S" gives 30.
    seconds = inSeconds ? number : number * 60;
    return true;
}

// Reads the first byte of each word unchecked, so no word may be empty. A repeated /T: or /I:
// replaces the earlier one, while a second directory is refused.
Options readOptions(const TextView* words, int count) {
    Options options;
    for (int i = 0; i < count; ++i) {
        TextView w = words[i];
        if (w.data[0] != '/') {
            if (options.directory.length != 0) refuseWord(w);
            options.directory = w;
            continue;
        }
        // A lone "/" gets letter 0, which matches no option and so is refused.
        uint8_t letter = w.length >= 2 ? asciiUpper(w.data[1]) : 0;
        TextView value{w.data + 3, static_cast<uint16_t>(w.length >= 3 ? w.length - 3 : 0)};
        bool hasValue = w.length >= 3 && w.data[2] == ':';
        if (letter == 'U' && w.length == 2) options.unload = true;
        else if (letter == 'T' && hasValue && value.length == 1 && asciiUpper(value.data[0]) >= 'A' &&
                 asciiUpper(value.data[0]) <= 'Z')
            options.hotkey = asciiUpper(value.data[0]);
        else if (letter == 'I' && hasValue && idleTime(value, options.idleSeconds)) {
        } else refuseWord(w);
    }
    return options;
}

// The installation's directory as a full path (DOS's own name for it,
// 60h), into `directory`; false when it names none.
bool findDirectory(TextView given) {
    uint16_t length = 0;
    if (given.length != 0) {
        for (; length < given.length && length < sizeof directory - 1; ++length)
            directory[length] = static_cast<char>(given.data[length]);
    } else {
        // Cuts the program's name off behind the last backslash or colon: "C:\TOOLS\VLOCK.COM"
        // leaves "C:\TOOLS\".
        uint16_t pathLength = ownProgramPath(ownPath, sizeof ownPath);
        uint16_t cut = pathLength;
        while (cut > 0 && ownPath[cut - 1] != '\\' && ownPath[cut - 1] != ':') --cut;
        for (; length < cut; ++length) directory[length] = ownPath[length];
    }
    // Reached with nothing copied when the program's path has no separator or is empty; the
    // current directory then stands in.
    if (length == 0) directory[length++] = '.';
    directory[length] = 0;
    // The full name no longer depends on the current directory. setFileDirectory runs only once
    // the name is resolved.
    return fullName(directory, truename) == 0 && setFileDirectory(truename);
}

[[noreturn]] void unload() {
    bool same;
    // same is read only after a non-zero segment, here as in comMain.
    uint16_t segment = findResidentLock(same);
    if (segment == 0) sayAndEnd(TEXT("VLOCK ist nicht geladen.\r\n"), 1);
    if (!same) sayAndEnd(TEXT("VLOCK: geladen ist eine andere Version; diese kann sie nicht entfernen.\r\n"), 1);
    uint8_t vector = 0;
    // The cases that report a reason end the program inside sayAndEnd, so none falls into the
    // next; only notFreed breaks out to the message below the switch.
    switch (unloadResidentLock(segment, vector)) {
    case UnloadRefusal::none: sayAndEnd(TEXT("VLOCK wurde aus dem Speicher entfernt.\r\n"), 0);
    case UnloadRefusal::vectorTaken: {
        say(TEXT("VLOCK bleibt geladen: ein später geladenes Programm hat Interrupt "));
        uint8_t hex[3] = {hexDigit(vector >> 4), hexDigit(vector), 'h'};
        say(TextView{hex, 3});
        sayAndEnd(TEXT(" übernommen.\r\nErst jenes Programm entfernen, dann VLOCK /U.\r\n"), 3);
    }
    case UnloadRefusal::programAbove:
        sayAndEnd(TEXT("VLOCK bleibt geladen: über ihm liegt ein später geladenes residentes\r\n"
                       "Programm. Erst jenes entfernen, dann VLOCK /U.\r\n"),
                  3);
    case UnloadRefusal::notFreed: break;
    }
    sayAndEnd(TEXT("VLOCK: DOS gab den Speicher nicht frei; die Sperre ist abgeschaltet.\r\n"), 3);
}

// Each of the installation's three files is there, hidden ones included.
void checkFiles() {
    const char* missing = missingInstallationFile();
    if (missing == nullptr) return;
    say(TEXT("VLOCK: in "));
    say(asciiView(truename));
    say(TEXT(" fehlt "));
    say(asciiView(missing));
    sayAndEnd(TEXT("; dort erst VSETUP aufrufen.\r\n"), 2);
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    TextView words[8];
    int count = splitCommandTail(commandTail, copyCommandTail(commandTail), words, 8);
    // Must come before readOptions, which would refuse "/?" as an unknown word.
    CommandRequest request = commandRequest(count, words);
    if (request == CommandRequest::showHelp) {
        writeResidentHelp();
        endProgram(0);
    }
    if (request == CommandRequest::showVersion) {
        writeVersion(say);
        endProgram(0);
    }
    // words holds eight entries, and readOptions would read past them with a larger count. The
    // last word kept is the one named in the refusal.
    if (count > 8) refuseWord(words[7]);
    Options options = readOptions(words, count);
    // Does not return, so a directory or hotkey given along with /U is parsed but has no effect.
    if (options.unload) unload();

    bool same;
    if (findResidentLock(same) != 0)
        sayAndEnd(same ? TEXT("VLOCK ist bereits geladen.\r\n")
                       : TEXT("VLOCK: eine andere Version ist bereits geladen.\r\n"),
                  1);
    if (!findDirectory(options.directory)) {
        say(TEXT("VLOCK: das Verzeichnis "));
        say(asciiView(directory));
        sayAndEnd(TEXT(" gibt es nicht.\r\n"), 2);
    }
    checkFiles();

    // Reported before loading, because stayResident is the last call and nothing here runs after
    // it.
    say(TEXT("VLOCK ist geladen: Strg+Alt+"));
    say(TextView{&options.hotkey, 1});
    say(TEXT(" sperrt den Rechner"));
    if (options.idleSeconds != 0) {
        say(TEXT(", und nach "));
        // Whole minutes are shown as minutes however they were typed: /I:120S reads as 2 Minuten,
        // /I:90S as 90 Sekunden.
        bool minutes = options.idleSeconds % 60 == 0;
        sayNumber(minutes ? options.idleSeconds / 60 : options.idleSeconds);
        say(minutes ? TEXT(" Minuten") : TEXT(" Sekunden"));
        say(TEXT(" ohne Tastendruck"));
    }
    say(TEXT(" (Paßwort aus "));
    say(asciiView(truename));
    say(TEXT(").\r\n"));

    ResidentSettings settings;
    // The index stays within 0 to 25, because hotkey is either the default L or a letter
    // readOptions has checked and made upper case. /T:k gives K, index 10, scan code 0x25.
    settings.hotkeyScan = letterScanCodes[options.hotkey - 'A'];
    settings.idleTicks = options.idleSeconds * 182065u / 10000u;
    settings.calls = ResidentLockCalls{beginResidentLock, residentLock};
    stayResident(settings);
}
