// The configuration tool: writes the password file Vestrik.001, the
// settings file Vestrik.002 and the lockout state file Vestrik.003 into the
// current directory, or shows what an installation holds.
//
// Choices it makes:
// - The password is asked twice without echo; --password-stdin reads it as
//   one line instead; --keep-password keeps the encoded password of the
//   installation. Without one of the two options (or --empty-password) a
//   terminal is required. Esc as the first key of an entry leaves the tool;
//   later in an entry it is a password key, as at the lock.
// - An empty password is written only when it is asked for: with
//   --empty-password, or at the terminal by answering J to the question
//   that an empty first entry brings.
// - A setting that is not given keeps the value of the installation (its
//   record text as the lock reads it); without a readable installation it
//   takes the default.
// - The files are read as the lock reads them, with the lock's own record
//   decoders. The records of Vestrik.003 that no option replaces are
//   written back byte for byte: a pending lockout stays pending, and
//   rewriting the files never shortens a lockout (a record with a length
//   byte above 2 is the longest lockout to the lock, and stays so). The
//   sixth settings record is written empty.
// - The three files change together: they are first written whole under
//   Vestrik.n01/n02/n03 and the old ones copied to Vestrik.o01/o02/o03;
//   then a mark is set and the new ones are put in place, and a failure on
//   the way puts the old ones back. A run cut off at any instant is
//   finished by the next run of the tool that changes the files or of the
//   lock, to all new or all old files, which it says; --show only reports
//   it. Marks that do not fit the files change nothing.
// - One change at a time: the installation is held (Linux: a lock on the
//   directory) from reading the files to the commit, never while the
//   password is typed; what is kept of the installation is read then. A
//   Vestrik.003 that cannot be read whole, a read-only file or a directory
//   in a file's place stops the change before anything is written.
// - Exit status 0 done, 1 a file could not be read or written (or may not
//   be replaced, or the installation is busy), 2 a wrong command line, a
//   password that was refused, Esc or an answer other than J; nothing is
//   written then.
#include "src/base/version.h"
#include "src/config/file_names.h"
#include "src/control/configuration_change.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout_file.h"
#include "tools/setup/setup_core.h"
#include "tools/setup/setup_port.h"

namespace {

constexpr uint8_t exitDone = 0;
constexpr uint8_t exitFileError = 1;
constexpr uint8_t exitRefused = 2;

SetupOptions options;
Message message;
PathText argument;

// Secrets: the typed keys, the line read, the codes, the record bytes.
uint8_t typedKeys[2][maxPasswordKeys + 1];
uint8_t inputLine[256];
PasswordCode newPassword;
PasswordCode repeatedPassword;
PasswordCode existingPassword;
uint8_t recordBytes[passwordRecordSize];

// The installation as it was: 0 when a file was read to its end, else the
// error (2 or 3: there is no such file).
uint16_t passwordError;
uint16_t settingsError;
uint16_t lockoutError;
ShortString<2> existingSettings[settingsRecordCount];
// The last pair of records of Vestrik.003, as bytes and as the lock
// decodes them (when it was read).
LockoutRecords existingLockout;
ShortString<2> existingDuration;
ShortString<2> existingPending;

InstallationTexts texts;

void wipeSecrets() {
    wipe(typedKeys, sizeof typedKeys);
    wipe(inputLine, sizeof inputLine);
    wipe(&newPassword, sizeof newPassword);
    wipe(&repeatedPassword, sizeof repeatedPassword);
    wipe(&existingPassword, sizeof existingPassword);
    wipe(recordBytes, sizeof recordBytes);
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
void printWrapped(void (*print)(TextView), TextView text) {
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

bool missing(uint16_t error) { return error == 2 || error == 3; }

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

// The installation is this run's alone from here to its end or to
// releaseInstallation (Linux: no other run of the tool changes it, and the
// lock writes Vestrik.003 only before or after); a run that finds it taken
// changes nothing.
void holdInstallation() {
    if (lockInstallation(false)) return;
    message.add(TEXT("Die Dateien in diesem Verzeichnis werden gerade geändert (eine andere Einrichtung "
                     "oder die Sperre läuft): nichts geändert. Bitte danach noch einmal aufrufen."));
    complain();
    finish(exitFileError);
}

void releaseInstallation() { unlockInstallation(); }

// Marks were found that do not fit the files.
bool changeMismatch;

// Marks that do not fit the files: what the user can do about them.
void explainMismatch() {
    message.add(TEXT("Reste einer unterbrochenen Einrichtung (Vestrik.n00 bis n03, Vestrik.o00 bis o03, "
                     "Vestrik.m00) passen nicht zu Vestrik.001, Vestrik.002 und Vestrik.003: keine "
                     "Datei wurde geändert, die Sperre arbeitet mit den drei Dateien, wie sie sind."));
    complain();
    message.add(TEXT("Stimmen die drei Dateien, so die Reste löschen (sie gehören zu keiner gültigen "
                     "Einrichtung mehr); dann läuft die Einrichtung wieder."));
    complain();
}

// A change that an earlier run left unfinished is brought to its end first;
// with `examineOnly` (--show) it is only reported.
void finishChangeCutOff(bool examineOnly) {
    ChangeOutcome outcome;
    uint16_t error = finishInterruptedChange(outcome, examineOnly);
    if (outcome == ChangeOutcome::mismatch) {
        explainMismatch();
        changeMismatch = true;
        if (!examineOnly) {
            printError(TEXT("Nichts geschrieben.\r\n"));
            finish(exitFileError);
        }
        return;
    }
    if (examineOnly) {
        if (outcome == ChangeOutcome::completed)
            message.add(TEXT("Eine unterbrochene Einrichtung liegt vor: der nächste Aufruf ohne --show oder die "
                     "Sperre setzt die neuen Dateien ein."));
        else if (outcome == ChangeOutcome::undone)
            message.add(TEXT("Eine unterbrochene Einrichtung liegt vor: der nächste Aufruf ohne --show oder die "
                     "Sperre setzt die bisherigen Dateien wieder ein."));
        else if (outcome == ChangeOutcome::discarded)
            message.add(TEXT("Reste einer nicht begonnenen Einrichtung liegen vor: der nächste Aufruf ohne --show "
                     "oder die Sperre löscht sie."));
        if (outcome != ChangeOutcome::none) sayMessage();
        return;
    }
    if (outcome == ChangeOutcome::completed) {
        say(TEXT("Unterbrochene Einrichtung abgeschlossen: die neuen Dateien gelten."));
    } else if (outcome != ChangeOutcome::none) {
        say(TEXT("Unterbrochene Einrichtung zurückgenommen: die bisherigen Dateien gelten."));
    }
    if (error == 0) return;
    message.add(TEXT("Eine unterbrochene Einrichtung ließ sich nicht zu Ende führen: "));
    addError(error);
    message.add(".");
    complain();
    finish(exitFileError);
}

// --- the help ------------------------------------------------------------------

// The line naming the copyright holders and the licence, once in the program:
// the end of the help and of the version.
void sayCopyright() { say(TEXT(VESTRIK_COPYRIGHT)); }

// The help in two pages of at most 23 lines, so that each fits a 25-line
// DOS screen with the command line above it and the prompt below; a
// terminal gets both at once.
void printHelpPage1(bool inPages) {
    TextView command = setupCommandName();
    say(TEXT("Vestrik-Einrichtung " VESTRIK_VERSION ": schreibt Paßwort und Einstellungen der Sperre"));
    say(TEXT("(Vestrik.001, Vestrik.002, Vestrik.003) ins aktuelle Verzeichnis."));
    printOut(TEXT("Aufruf: "));
    printOut(command);
    say(TEXT(" [Angaben]"));
    say(TEXT(""));
    say(TEXT("Paßwort: ohne Angabe wird es zweimal verdeckt abgefragt."));
    say(TEXT("  --password-stdin       als eine Zeile von der Standardeingabe lesen"));
    printOut(TEXT("                         ("));
    printOut(command);
    say(TEXT(" --password-stdin < DATEI)"));
    say(TEXT("  --keep-password        das Paßwort der Installation behalten"));
    say(TEXT("  --empty-password       leeres Paßwort (Enter allein öffnet) ohne Abfrage"));
    say(TEXT("Einstellungen: ohne Angabe bleibt der Wert der Installation, bei einer"));
    say(TEXT("neuen Installation gilt die Voreinstellung [in Klammern]."));
    say(TEXT("  --attempts 1|2|3       Versuche bis zur Sperre [3]"));
    say(TEXT("  --review always|entries|never"));
    say(TEXT("                         Fehlversuche nach dem richtigen Paßwort zeigen:"));
    say(TEXT("                         immer, nur wenn es welche gibt, nie [always]"));
    say(TEXT("  --echo none|asterisk|character"));
    say(TEXT("                         nichts, * je Taste oder das Zeichen zeigen [asterisk]"));
    say(TEXT("  --banner-color 1..15   Farbe des Banners und, ohne Aufhellung, des"));
    say(TEXT("                         Hintergrunds der Titelzeile (9 hellblau: 1 blau) [9]"));
    say(TEXT("  --prompt-color 1..15   Farbe von Eingabe und Titeltext [14]"));
    say(TEXT("  --lockout 0..99        Sperrzeit in Minuten nach zu vielen Fehlversuchen,"));
    say(TEXT("                         0 = keine [5]"));
    if (!inPages) return;
    printOut(TEXT("Weiter: "));
    printOut(command);
    say(TEXT(" /? 2 (Sonstiges, Farben, das Paßwort, Ende)"));
}

void printHelpPage2(bool inPages) {
    say(TEXT("Sonstiges:"));
    say(TEXT("  --store codes|hashed   Paßwort als Tastencodes oder als Hash speichern"));
    printOut(TEXT("  --iterations N         Durchläufe des Hashs, 1..1000000 ["));
    printOut(defaultIterationsHelp());
    say(TEXT("]"));
    say(TEXT("  --dir VERZEICHNIS      dort statt im aktuellen Verzeichnis arbeiten"));
    say(TEXT("  --show                 die Einstellungen der Installation zeigen"));
    say(inPages ? TEXT("  --help, /?             diese Hilfe (/? 2: ihre zweite Seite)")
                : TEXT("  --help, /?             diese Hilfe"));
    say(TEXT("  --version              die Version"));
    say(TEXT(""));
    say(TEXT("Farben: 1 blau, 2 grün, 3 türkis, 4 rot, 5 violett, 6 braun, 7 hellgrau,"));
    say(TEXT("8 dunkelgrau, 9 hellblau, 10 hellgrün, 11 helltürkis, 12 hellrot,"));
    say(TEXT("13 hellviolett, 14 gelb, 15 weiß."));
    say(TEXT(""));
    say(TEXT("Ein Paßwort ist höchstens 21 Tastenanschläge lang (eine Funktions- oder"));
    say(TEXT("Cursortaste zählt doppelt); mit dem 21. endet die Eingabe an der Sperre ohne"));
    say(TEXT("Enter. Enter beendet die Eingabe, die Rücktaste beginnt sie neu; beide und das"));
    say(TEXT("Zeichen 31 können nicht im Paßwort stehen. Esc als erste Taste bricht ab,"));
    say(TEXT("danach ist Esc, wie Strg+C, eine Paßworttaste (als erste: --password-stdin)."));
    say(TEXT("Ein leeres Paßwort nur mit --empty-password oder nach J auf die Rückfrage."));
    say(TEXT("Eine ausstehende Sperre bleibt beim Neuschreiben bestehen; ein abgebrochener"));
    say(TEXT("Lauf wird beim nächsten zu Ende geführt oder zurückgenommen."));
    say(TEXT(""));
    say(TEXT("Ende: 0 erledigt, 1 Dateifehler, 2 falsche Angabe, Paßwort abgelehnt oder Esc."));
    sayCopyright();
}

void printHelp(uint8_t page) {
    bool inPages = setupHelpInPages();
    if (inPages && page == 0) page = 1;
    if (page != 2) printHelpPage1(inPages);
    if (page == 0) say(TEXT(""));
    if (page != 1) printHelpPage2(inPages);
}

void printVersion() {
    printOut(setupCommandName());
    say(TEXT(" (" VESTRIK_TITLE ")"));
    sayCopyright();
}

// --- reading an installation ----------------------------------------------------

// The three files as the lock reads them, by its own readers.
void readInstallation() {
    passwordError = readStoredPassword(existingPassword, FileOpening::reading);
    settingsError = readSettingsTexts(existingSettings, FileOpening::reading);
    lockoutError = readLockoutRecords(existingLockout);
    existingDuration.clear();
    existingPending.clear();
    if (!existingLockout.read) return;
    decodeLockoutRecord(existingLockout.bytes, existingDuration);
    decodeLockoutRecord(existingLockout.bytes + lockoutRecordSize, existingPending);
}

// "5 Bytes: 02 30 35 02 30": the size of a file and its first bytes in
// hexadecimal.
void addFileBytes(const char* name) {
    EntryInfo entry;
    lookUpEntry(name, entry);
    message.addNumber(entry.size);
    message.add(entry.size == 1 ? TEXT(" Byte") : TEXT(" Bytes"));
    RecordFile file;
    if (entry.size == 0 || openRecordFileForReading(file, name, 1) != 0) return;
    message.add(":");
    const char* const digits = "0123456789ABCDEF";
    uint8_t byte;
    for (uint16_t i = 0; i < 12 && readRecord(file, &byte) == 0; ++i) {
        message.addChar(' ');
        message.addChar(static_cast<uint8_t>(digits[byte >> 4]));
        message.addChar(static_cast<uint8_t>(digits[byte & 15]));
    }
    if (entry.size > 12) message.add(" ...");
    closeRecordFile(file);
}

// A Vestrik.003 that cannot be read whole holds a pending lockout that
// nobody knows: the tool writes nothing rather than a cleared one.
void refuseUnreadableLockout() {
    if (lockoutError == 0 || missing(lockoutError)) return;
    message.add(TEXT("Vestrik.003 läßt sich nicht ganz lesen: "));
    addError(lockoutError);
    message.add(TEXT(". Die Datei hält "));
    addFileBytes(installedFileNames[2]);
    message.add(TEXT(". Eine ausstehende Sperre darin ginge verloren: nichts geschrieben."));
    complain();
    message.add(TEXT("Reparatur: Vestrik.003 auf zwei Einträge zu 3 Bytes bringen, etwa 02 30 35 02 30 35 "
                     "(5 Minuten Sperrzeit, Sperre steht aus) oder 02 30 35 02 30 30 (keine steht aus), "
                     "oder die Datei löschen, wenn keine Sperre aussteht; dann den Aufruf wiederholen."));
    complain();
    finish(exitFileError);
}

// A file a change could not replace stops it before anything is written.
void refuseObstacle() {
    int file;
    Obstacle obstacle = findObstacle(file);
    if (obstacle == Obstacle::none) return;
    message.add(installedFileNames[file]);
    if (obstacle == Obstacle::readOnly) {
        message.add(TEXT(" ist schreibgeschützt (Attribut R) und kann nicht ersetzt werden; den Schutz "
                         "aufheben, etwa mit: "));
        message.add(clearReadOnlyCommand());
        message.add(installedFileNames[file]);
    } else {
        message.add(TEXT(" ist keine Datei (ein Verzeichnis?) und kann nicht ersetzt werden; es umbenennen "
                         "oder entfernen"));
    }
    message.add(TEXT(". Nichts geschrieben."));
    complain();
    finish(exitFileError);
}

// --- showing an installation -------------------------------------------------------

void addLabel(TextView label) {
    message.add(label);
    for (uint16_t n = label.length; n < 30; ++n) message.addChar(' ');
}

// What the option would give for the lock's reading of a record, and the
// record's own text when the tool would not have written it so.
void addSettingSource(Setting setting, uint8_t value, bool optionCanGiveIt, const ShortString<2>& raw) {
    ShortString<2> canonical;
    settingText(setting, value, canonical);
    bool asWritten = optionCanGiveIt && sameText(canonical.view(), raw.view());
    message.add(" (");
    if (!asWritten) {
        message.add(TEXT("Eintrag "));
        message.addQuoted(raw.view());
        message.add(optionCanGiveIt ? TEXT(", wie ") : TEXT(", nicht erkannt"));
    }
    if (optionCanGiveIt) {
        message.add(optionName(setting));
        message.addChar(' ');
        addOptionValue(message, setting, value);
    }
    message.add(")");
}

void showPassword() {
    addLabel(TEXT("Paßwort:"));
    if (passwordError != 0) {
        message.add(missing(passwordError) ? TEXT("fehlt") : TEXT("unlesbar"));
    } else if (existingPassword.length == 0) {
        message.add(TEXT("leer (Enter allein öffnet die Sperre)"));
    } else if (formOf(existingPassword) == PasswordForm::damagedHash) {
        message.add(TEXT("beschädigt (Hash unlesbar, keine Eingabe paßt)"));
    } else if (storedPasswordDamaged(existingPassword)) {
        message.add(TEXT("beschädigt (keine Eingabe paßt dazu)"));
    } else {
        describeStoredPassword(existingPassword.view(), message);
    }
    wipe(&existingPassword, sizeof existingPassword);
    sayMessage();
}

void showSettings() {
    if (settingsError != 0) {
        addLabel(TEXT("Einstellungen:"));
        message.add(missing(settingsError) ? TEXT("fehlen") : TEXT("unlesbar"));
        sayMessage();
        return;
    }
    Settings decoded;
    decodeSettingsTexts(existingSettings, decoded);

    uint8_t v = decodedValue(settingAttempts, decoded);
    addLabel(TEXT("Versuche bis zur Sperre:"));
    message.addNumber(v);
    addSettingSource(settingAttempts, v, true, existingSettings[0]);
    sayMessage();

    v = decodedValue(settingReview, decoded);
    addLabel(TEXT("Fehlversuche zeigen:"));
    message.add(v == 3 ? TEXT("nie") : v == 2 ? TEXT("nur wenn es welche gibt") : TEXT("immer"));
    addSettingSource(settingReview, v, true, existingSettings[1]);
    sayMessage();

    v = decodedValue(settingEcho, decoded);
    addLabel(TEXT("Anzeige beim Tippen:"));
    message.add(v == 2 ? TEXT("das Zeichen") : v == 1 ? TEXT("ein Stern je Taste") : TEXT("nichts"));
    addSettingSource(settingEcho, v, true, existingSettings[2]);
    sayMessage();

    for (int c = 0; c < 2; ++c) {
        Setting s = c == 0 ? settingBannerColor : settingPromptColor;
        v = decodedValue(s, decoded);
        addLabel(s == settingBannerColor ? TEXT("Bannerfarbe:") : TEXT("Farbe von Eingabe und Titel:"));
        message.addNumber(v);
        message.addChar(' ');
        message.add(colourName(v));
        addSettingSource(s, v, v != 0, existingSettings[s]);
        sayMessage();
    }
}

// What the countdown makes of a record of Vestrik.003 (the lock's own
// reading): its minutes, and the record itself when the tool would not have
// written it so.
void addLockoutText(const uint8_t* record, const ShortString<2>& text) {
    uint16_t minutes = countdownMinutes(text);
    bool asWritten = lockoutOptionValue(text) >= 0;
    if (minutes == 0) {
        message.add(asWritten ? TEXT("keine") : TEXT("keine Zeit"));
    } else {
        message.addNumber(minutes);
        message.add(minutes == 1 ? TEXT(" Minute") : TEXT(" Minuten"));
    }
    if (asWritten) return;
    if (record[0] > 2) {
        message.add(TEXT(" (Eintrag unlesbar: die längste Sperrzeit)"));
        return;
    }
    message.add(TEXT(" (Eintrag "));
    message.addQuoted(text.view());
    if (minutes != 0) message.add(TEXT(", keine Minutenzahl: die längste Sperrzeit"));
    message.add(")");
}

void showLockout() {
    addLabel(TEXT("Sperrzeit:"));
    if (lockoutError != 0) {
        message.add(missing(lockoutError) ? TEXT("fehlt") : TEXT("unlesbar"));
        sayMessage();
        return;
    }
    if (!existingLockout.read) {
        // The lock gives an empty file the longest time and nothing pending.
        ShortString<2> assumed;
        assumed.assign(assumedLockoutDuration());
        message.addNumber(countdownMinutes(assumed));
        message.add(TEXT(" Minuten (die Datei ist leer: die längste Sperrzeit)"));
        sayMessage();
        addLabel(TEXT("Ausstehende Sperre:"));
        message.add(TEXT("keine"));
        sayMessage();
        return;
    }
    addLockoutText(existingLockout.bytes, existingDuration);
    int value = lockoutOptionValue(existingDuration);
    if (value >= 0) {
        message.add(" (--lockout ");
        message.addNumber(static_cast<uint32_t>(value));
        message.add(")");
    }
    sayMessage();
    addLabel(TEXT("Ausstehende Sperre:"));
    if (sameText(existingPending.view(), noLockoutPending())) {
        message.add(TEXT("keine"));
    } else {
        addLockoutText(existingLockout.bytes + lockoutRecordSize, existingPending);
        message.add(TEXT(", läuft beim nächsten Start"));
    }
    sayMessage();
}

// Shows what the lock would make of the installation. True when all three
// files were read whole.
bool showInstallation() {
    readInstallation();
    showPassword();
    showSettings();
    showLockout();
    for (int i = 0; i < installationFileCount; ++i) {
        uint16_t error = i == 0 ? passwordError : i == 1 ? settingsError : lockoutError;
        if (error == 0) continue;
        addFileError(installedFileNames[i], error);
        complain();
    }
    return passwordError == 0 && settingsError == 0 && lockoutError == 0;
}

// --- the password --------------------------------------------------------------------

// One entry at the terminal: keys until Enter; Backspace begins it again.
// Returns the number of keys typed (the first 22 are kept).
// Esc as the first key (also after Backspace) leaves the tool.
uint16_t readEntry(TextView prompt, uint8_t* keys) {
    printOut(prompt);
    uint16_t count = 0;
    for (;;) {
        uint8_t key;
        bool read = readSecretKey(key);
        noteSecretKeyTiming();
        if (!read) {
            printOut(TEXT("\r\n"));
            message.add(TEXT("Die Eingabe endete vor Enter."));
            refuse();
        }
        if (key == 27 && count == 0) {
            printOut(TEXT("\r\n"));
            printError(TEXT("Abgebrochen mit Esc: nichts geschrieben.\r\n"));
            finish(exitRefused);
        }
        if (key == 13) break;
        if (key == 8) {
            count = 0;
            wipe(keys, maxPasswordKeys + 1);
            printOut(TEXT("\r\n"));
            say(TEXT("Rücktaste: die Eingabe beginnt von vorn."));
            printOut(prompt);
            continue;
        }
        if (count <= maxPasswordKeys) keys[count] = key;
        if (count < 0xFFFF) ++count;
    }
    printOut(TEXT("\r\n"));
    return count;
}

// The keys of one entry checked and encoded; a refused entry ends the tool.
void acceptKeys(const uint8_t* keys, uint16_t count, PasswordCode& code) {
    uint16_t kept = count > maxPasswordKeys + 1 ? maxPasswordKeys + 1 : count;
    uint16_t where;
    KeyCheck check = checkPasswordKeys(keys, kept, where);
    if (check != KeyCheck::ok) {
        explainKeyCheck(check, where, message);
        refuse();
    }
    uint16_t unreceived = firstKeyTheLockCannotReceive(keys, kept);
    if (unreceived < kept) {
        explainUnreceivedKey(keys[unreceived], unreceived, message);
        refuse();
    }
    encodePassword(keys, count, code);
}

// An empty first entry is taken only when the answer to the question is J.
void confirmEmptyPassword() {
    printOut(TEXT("Ein leeres Paßwort öffnet die Sperre mit Enter allein. Wirklich leer lassen? (J/N) "));
    uint8_t key = 0;
    bool read = readSecretKey(key);
    printOut(TEXT("\r\n"));
    if (read && (key == 'J' || key == 'j')) return;
    printError(TEXT("Kein leeres Paßwort: nichts geschrieben.\r\n"));
    finish(exitRefused);
}

uint16_t promptForPassword() {
    say(TEXT("Höchstens 21 Tastenanschläge; Enter beendet die Eingabe, die Rücktaste beginnt"));
    say(TEXT("sie neu, Esc als erste Taste bricht ab, ohne etwas zu schreiben."));
    uint16_t count = readEntry(TEXT("Paßwort: "), typedKeys[0]);
    acceptKeys(typedKeys[0], count, newPassword);
    if (count == 0) {
        confirmEmptyPassword();
        return 0;
    }
    uint16_t repeated = readEntry(TEXT("Paßwort wiederholen: "), typedKeys[1]);
    acceptKeys(typedKeys[1], repeated, repeatedPassword);
    // The lock compares codes, so the two entries must give the same code.
    if (!samePasswordCode(newPassword, repeatedPassword)) {
        message.add(TEXT("Die beiden Eingaben stimmen nicht überein."));
        refuse();
    }
    wipe(typedKeys, sizeof typedKeys);
    wipe(&repeatedPassword, sizeof repeatedPassword);
    return count;
}

// The password as one line of standard input, by one rule on every
// platform, so that every password the lock takes from its keyboard can be
// given in a file:
// - CR or LF ends the line;
// - a byte 0 is the first key of an extended key, and the byte after it,
//   whatever it is, its scan code;
// - Ctrl-Z (26) as the last byte of the input is the end-of-file mark that
//   DOS editors write, not a key; anywhere else it is the key Ctrl-Z;
// - any other byte is the key of its character (Linux: UTF-8 read as code
//   page 437).
uint16_t passwordFromInput() {
    uint16_t count = 0;
    bool lineGiven = false;  // a key or a line end came
    auto addKey = [&count](uint8_t key) {
        if (count < sizeof inputLine) inputLine[count] = key;
        if (count < 0xFFFF) ++count;
    };
    uint8_t byte;
    bool more = readInputByte(byte);
    while (more) {
        lineGiven = true;
        if (byte == '\r' || byte == '\n') break;
        if (byte == 26) {
            more = readInputByte(byte);
            if (!more) {
                lineGiven = count > 0;
                break;
            }
            addKey(26);
            continue;
        }
        if (byte == 0) {
            addKey(0);
            if (!readInputByte(byte)) {
                message.add(TEXT("Die Eingabe endet mit einem Nullbyte ohne den Scancode danach (eine "
                                 "Sondertaste besteht aus dem Byte 0 und ihrem Scancode)."));
                refuse();
            }
            addKey(byte);
        } else {
            int c = inputCharacter(byte);
            if (c < 0) {
                message.add(TEXT("Die Eingabe enthält ein Zeichen, das es in Codepage 437 nicht gibt, "
                                 "oder ist kein gültiges UTF-8."));
                refuse();
            }
            addKey(static_cast<uint8_t>(c));
        }
        more = readInputByte(byte);
    }
    if (!lineGiven) {
        message.add(TEXT("Kein Paßwort auf der Standardeingabe (eine Zeile erwartet)."));
        refuse();
    }
    if (count == 0 && !options.emptyPassword) {
        message.add(TEXT("Die Zeile ist leer. Ein leeres Paßwort (Enter allein öffnet die Sperre) nur mit "
                         "--empty-password."));
        refuse();
    }
    acceptKeys(inputLine, count, newPassword);
    wipe(inputLine, sizeof inputLine);
    return count;
}

// --- writing ---------------------------------------------------------------------------

uint16_t writeRecords(const char* name, uint16_t recordSize, const uint8_t* bytes, uint16_t count) {
    RecordFile file;
    // The password file is its owner's alone: its codes give the password back.
    uint16_t error = createRecordFile(file, name, recordSize,
                                      recordSize == passwordRecordSize ? NewFileReaders::ownerOnly
                                                                        : NewFileReaders::usual);
    if (error != 0) return error;
    for (uint16_t i = 0; i < count && error == 0; ++i) error = writeRecord(file, bytes + i * recordSize);
    return closeRecordFileAfter(file, error);
}

uint16_t writeNewFile(int i) {
    uint16_t error;
    if (i == 0) {
        passwordFileBytes(newPassword, recordBytes);
        error = writeRecords(newFileNames[0], passwordRecordSize, recordBytes, 1);
    } else if (i == 1) {
        settingsFileBytes(texts, recordBytes);
        error = writeRecords(newFileNames[1], settingsRecordSize, recordBytes, settingsRecordCount);
    } else {
        lockoutFileBytes(texts, recordBytes);
        error = writeRecords(newFileNames[2], lockoutRecordSize, recordBytes, 2);
    }
    wipe(recordBytes, sizeof recordBytes);
    return error;
}

// The message composed before the clean-up (addFileError), shown after it.
[[noreturn]] void writeFailed() {
    complain();
    printError(TEXT("Nichts geändert: die bisherigen Dateien gelten weiter.\r\n"));
    finish(exitFileError);
}

// The new files under their work names, then all three put in place as one
// change (configuration_change.h): a run cut off at any instant leaves
// either the old files or the new ones, once the next run has finished it.
void writeInstallation() {
    for (int i = 0; i < installationFileCount; ++i) {
        uint16_t error = writeNewFile(i);
        if (error != 0) {
            addFileError(newFileNames[i], error);
            discardNewFiles();
            writeFailed();
        }
    }
    int failed;
    bool undone;
    uint16_t error = replaceInstallation(failed, undone);
    if (error == 0) return;
    if (!undone) {
        addFileError(installedFileNames[failed], error);
        complain();
        message.add(TEXT("Achtung: die Änderung ist nur zum Teil geschehen; der nächste Aufruf, der die "
                         "Dateien ändert, oder die Sperre führt sie zu Ende oder nimmt sie zurück."));
        complain();
        finish(exitFileError);
    }
    addFileError(installedFileNames[failed], error);
    writeFailed();
}

// --- what goes into the files ------------------------------------------------------------

void composeTexts() {
    for (int s = 0; s < settingLockout; ++s) {
        if (options.given[s] || settingsError != 0)
            settingText(static_cast<Setting>(s), options.value[s], texts.settings[s]);
        else
            texts.settings[s] = existingSettings[s];
    }
    texts.settings[settingsRecordCount - 1].clear();

    // The lockout time: the option's, else the record as it was, else (an
    // empty file) the time the lock assumes for it, else the default.
    ShortString<2> text;
    if (options.given[settingLockout] || (!existingLockout.read && lockoutError != 0)) {
        settingText(settingLockout, options.value[settingLockout], text);
        encodeLockoutRecord(text, texts.durationRecord);
    } else if (existingLockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i) texts.durationRecord[i] = existingLockout.bytes[i];
    } else {
        text.assign(assumedLockoutDuration());
        encodeLockoutRecord(text, texts.durationRecord);
    }
    // The pending mark is never changed.
    if (existingLockout.read) {
        for (uint16_t i = 0; i < lockoutRecordSize; ++i)
            texts.pendingRecord[i] = existingLockout.bytes[lockoutRecordSize + i];
    } else {
        text.assign(noLockoutPending());
        encodeLockoutRecord(text, texts.pendingRecord);
    }
}

void warn(TextView text) {
    message.add(TEXT("Hinweis: "));
    message.add(text);
    complain();
}

void warnings(uint16_t keys) {
    if (options.keepPassword) {
        if (storedPasswordDamaged(newPassword))
            warn(TEXT("das behaltene Paßwort ist beschädigt; keine Eingabe paßt dazu."));
    } else if (keys == maxPasswordKeys) {
        warn(TEXT("bei 21 Tastenanschlägen endet die Eingabe an der Sperre mit dem letzten von selbst, "
                  "ohne Enter."));
    }
    if (newPassword.length == 0) warn(TEXT("das Paßwort ist leer; an der Sperre öffnet Enter allein."));

    Settings decoded;
    decodeSettingsTexts(texts.settings, decoded);
    if (decoded.bannerColor == 0) warn(TEXT("Bannerfarbe 0 ist schwarz; das Banner ist auf dem schwarzen Hintergrund unsichtbar."));
    if (decoded.promptColor == 0)
        warn(TEXT("Eingabefarbe 0 ist schwarz; Paßwort-Zeile und Titel sind unsichtbar."));
    else if (decoded.promptColor == decoded.bannerColor % 8)
        warn(TEXT("Titeltext und Hintergrund der Titelzeile haben dieselbe Farbe; der Titel ist unsichtbar."));
    ShortString<2> pending;
    decodeLockoutRecord(texts.pendingRecord, pending);
    if (!sameText(pending.view(), noLockoutPending()))
        warn(TEXT("eine Sperre steht aus; sie läuft beim nächsten Start ab."));
}

}  // namespace

void setupMain() {
    beginOptions(options);
    message.clear();
    changeMismatch = false;
    int count = setupArgumentCount();
    for (int i = 0; i < count; ++i) {
        if (!setupArgument(i, argument)) break;
        TextView a{reinterpret_cast<const uint8_t*>(argument.text), argument.length};
        if (!takeArgument(options, a, message)) refuse();
    }
    if (!endOptions(options, message)) refuse();

    if (options.help) {
        printHelp(options.helpPage);
        finish(exitDone);
    }
    if (options.version) {
        printVersion();
        finish(exitDone);
    }
    if (options.hasDirectory) {
        uint16_t error = changeDirectory(options.directory.text);
        if (error != 0) {
            message.add(TEXT("Verzeichnis "));
            message.addQuoted(TextView{reinterpret_cast<const uint8_t*>(options.directory.text),
                                       options.directory.length});
            message.add(": ");
            addError(error);
            complain();
            finish(exitFileError);
        }
    }
    if (options.show) {
        // A cut-off change is reported, not finished: showing changes nothing.
        holdInstallation();
        finishChangeCutOff(true);
        bool whole = showInstallation();
        finish(whole && !changeMismatch ? exitDone : exitFileError);
    }

    if (!options.passwordStdin && !options.keepPassword && !options.emptyPassword && !inputIsTerminal()) {
        message.add(TEXT("Die Standardeingabe ist kein Terminal: --password-stdin, --keep-password oder "
                         "--empty-password angeben."));
        refuse();
    }

    // A change cut off is finished before the password is asked for; the
    // installation is not held while the password is typed.
    holdInstallation();
    finishChangeCutOff(false);
    releaseInstallation();

    uint16_t keys = 0;
    if (options.passwordStdin) keys = passwordFromInput();
    else if (options.emptyPassword) newPassword.clear();
    else if (!options.keepPassword) keys = promptForPassword();

    // From reading the installation to the commit, the files are this
    // run's: what is kept of them (the settings not given, the pending
    // lockout, a kept password) is what lies on disk when the new files
    // are written.
    holdInstallation();
    finishChangeCutOff(false);
    readInstallation();
    if (options.keepPassword && passwordError != 0) {
        addFileError(installedFileNames[0], passwordError);
        message.add(TEXT("; ohne sie geht --keep-password nicht."));
        complain();
        printError(TEXT("Nichts geschrieben.\r\n"));
        finish(exitFileError);
    }
    refuseUnreadableLockout();
    refuseObstacle();
    PasswordForm installedForm = passwordError == 0 ? formOf(existingPassword) : PasswordForm::codes;
    if (!passwordStoreAllowed(options.store, installedForm, options.keepPassword, message)) refuse();
    composeTexts();
    if (options.keepPassword) newPassword = existingPassword;
    wipe(&existingPassword, sizeof existingPassword);

    warnings(keys);
    composeStoredPassword(options.store, installedForm, newPassword);
    writeInstallation();
    wipeSecrets();

    say(TEXT("Geschrieben: Vestrik.001, Vestrik.002, Vestrik.003."));
    showInstallation();
    finish(exitDone);
}
