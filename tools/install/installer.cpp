// The installer's run (installer.h): the command line, the boot drive and
// its kernel, the installation's directory checked as the start program
// and the lock check it, the password typed once, the programs of the
// release copied, the start-up file changed by startup_change.h, and the
// check that ends the install and is --check.
//
// Choices it makes:
// - The kernel: the running one when the boot drive is the one the PC
//   started from (INT 21h 3000h: OEM FDh FreeDOS, FFh MS-DOS, from DOS 4
//   on for INSTALL=); else, and on Linux, the files in the drive's root
//   (KERNEL.SYS: FreeDOS; IO.SYS and MSDOS.SYS: MS-DOS, version 7 when
//   MSDOS.SYS is a text with [Options]). Any other: refused, with the
//   lines to add by hand.
// - The file: on FreeDOS FDCONFIG.SYS when it is there, else CONFIG.SYS;
//   on MS-DOS CONFIG.SYS. The batch file: the one the SHELL line names
//   with /P=, else AUTOEXEC.BAT in the root.
// - Nothing is wired before the owner typed the password and the lock's
//   own comparison took it (either stored form), and before the lock in
//   the directory, its start program and the three data files passed.
// - The room the lock needs at the next boot: two clusters (LOGBUCH.LOG
//   and VESTRIK.004 each may need a new one) and at least 2 KiB.
// - A change cut off is finished first, by every run but --check, which
//   only reports it.
#include "tools/install/installer.h"

#include "src/base/decimal.h"
#include "src/base/version.h"
#include "src/config/config.h"
#include "src/config/file_names.h"
#include "src/config/password_form.h"
#include "src/control/help.h"
#include "src/control/lock_seal.h"
#include "src/crypto/crc32.h"
#include "src/crypto/sha256.h"
#include "src/entry/entry.h"
#include "src/lockout/lockout_file.h"
#include "tools/install/install_port.h"
#include "tools/install/startup_change.h"
#include "tools/install/startup_rules.h"

namespace {

constexpr uint8_t exitDone = 0;
constexpr uint8_t exitFailed = 1;
constexpr uint8_t exitRefused = 2;

// The bytes the lock needs free at its next start.
constexpr uint32_t roomClusters = 2;
constexpr uint32_t roomAtLeast = 2048;

// --- what the run says ---------------------------------------------------------------

// The text of a C string, out of line (the 16-bit program has room for one
// copy of the loop).
[[gnu::noinline]] TextView view(const char* s) { return asciiView(s); }
[[gnu::noinline]] bool isOption(TextView w, const char* option) { return sameWord(w, option); }

// A message's inserts, by the control characters that stand for them:
//   \x01 the start-up file   \x02 the lock's directory   \x03 the INSTALL=
//   line's program   \x04 the installer's name   \x05 the backup
//   \x06 `said.number`   \x07 `said.subject`   \x08 `said.error` with its meaning
struct Inserts {
    uint32_t number;
    TextView subject;
    uint16_t error;
};
Inserts said;

char directory[72];     // the lock's, "C:\VESTRIK"
char gateProgram[84];   // "C:\VESTRIK\VSTART.COM"
char target[80];        // the start-up file the kernel reads
char backup[80];        // its .VBK

void number(void (*print)(TextView), uint32_t n) {
    uint8_t digits[10];
    print(TextView{digits, decimalDigits(n, digits)});
}

// A message with its inserts (the bytes 1-8) filled in, to `to`.
void printWithInserts(void (*to)(TextView), TextView m) {
    uint16_t from = 0;
    for (uint16_t i = 0; i < m.length; ++i) {
        uint8_t c = m.data[i];
        if (c == 0 || c > 8) continue;
        to(TextView{m.data + from, static_cast<uint16_t>(i - from)});
        from = static_cast<uint16_t>(i + 1);
        if (c == 1) to(view(target));
        else if (c == 2) to(view(directory));
        else if (c == 3) to(view(gateProgram));
        else if (c == 4) to(installerName());
        else if (c == 5) to(view(backup));
        else if (c == 6) number(to, said.number);
        else if (c == 7) to(said.subject);
        else {
            to(TEXT("Fehler "));
            number(to, said.error);
            TextView meaning = fileErrorMeaning(said.error);
            if (meaning.length > 0) {
                to(TEXT(" ("));
                to(meaning);
                to(TEXT(")"));
            }
        }
    }
    to(TextView{m.data + from, static_cast<uint16_t>(m.length - from)});
}
void tell(TextView m) { printWithInserts(installerOut, m); }
void complain(TextView m) { printWithInserts(installerError, m); }

[[noreturn]] void finish(uint8_t code) { installerExit(code); }

[[noreturn]] void refuseNothingChanged() {
    complain(TEXT("Nichts geändert. Hilfe: \x04 --help\r\n"));
    finish(exitRefused);
}

// "C:\FDCONFIG.SYS: Fehler 5 (Zugriff verweigert)."
[[noreturn]] void fileFailed(const char* path, uint16_t error) {
    said.subject = view(path);
    said.error = error;
    complain(TEXT("\x07: \x08.\r\n"));
    finish(exitFailed);
}

// --- the command line -------------------------------------------------------------------

struct Options {
    bool help, version, check, uninstall, removeFiles, passwordStdin;
    bool hasDirectory;
    char directory[72];
    bool hasChoice;
    ShortString<maxChoiceLength> choice;
    bool hasBootDrive;
    uint8_t bootDrive;
};
Options options;
char word[80];
uint16_t wordLength;

[[noreturn]] void wrongCommandLine(TextView why) {
    complain(TEXT("Aufruf falsch: "));
    complain(why);
    complain(TEXT(".\r\n"));
    refuseNothingChanged();
}

void takeCommandLine() {
    options = Options{};
    int count = installerArgumentCount();
    for (int i = 0; i < count; ++i) {
        if (!installerArgument(i, word, sizeof word, wordLength)) wrongCommandLine(TEXT("zu lang"));
        TextView w{reinterpret_cast<const uint8_t*>(word), wordLength};
        CommandRequest asked = commandWordRequest(w, sameWord);
        if (asked == CommandRequest::showHelp) options.help = true;
        else if (asked == CommandRequest::showVersion) options.version = true;
        else if (isOption(w, "--check")) options.check = true;
        else if (isOption(w, "--uninstall")) options.uninstall = true;
        else if (isOption(w, "--remove-files")) options.removeFiles = true;
        else if (isOption(w, "--password-stdin")) options.passwordStdin = true;
        else if (isOption(w, "--menu-choice") || isOption(w, "--boot-drive")) {
            bool choice = isOption(w, "--menu-choice");
            if (i + 1 >= count || !installerArgument(++i, word, sizeof word, wordLength))
                wrongCommandLine(TEXT("--menu-choice, --boot-drive ohne Wert"));
            w = TextView{reinterpret_cast<const uint8_t*>(word), wordLength};
            uint8_t letter = static_cast<uint8_t>(w.data[0] & ~0x20);
            if (choice && w.length > 0 && w.length <= maxChoiceLength) {
                options.hasChoice = true;
                options.choice.assign(w);
            } else if (!choice && w.length == 2 && w.data[1] == ':' && letter >= 'A' && letter <= 'Z') {
                options.hasBootDrive = true;
                options.bootDrive = letter;
            } else {
                wrongCommandLine(choice ? TEXT("--menu-choice zu lang") : TEXT("--boot-drive: ein Laufwerk wie C:"));
            }
        } else if (w.length > 0 && w.data[0] == '-') {
            said.subject = w;
            wrongCommandLine(TEXT("unbekannt: \x07"));
        } else if (options.hasDirectory || wordLength >= sizeof options.directory) {
            wrongCommandLine(TEXT("ein Verzeichnis, höchstens 70 Zeichen"));
        } else {
            options.hasDirectory = true;
            for (uint16_t k = 0; k <= wordLength; ++k) options.directory[k] = word[k];
        }
    }
    if ((options.removeFiles && !options.uninstall) || (options.check && options.uninstall) ||
        ((options.check || options.uninstall) && (options.hasChoice || options.passwordStdin)))
        wrongCommandLine(TEXT("--remove-files nur mit --uninstall; --check, --uninstall ohne einander,\r\n"
                              "ohne --menu-choice und --password-stdin"));
}

void printHelp() {
    tell(TEXT(VESTRIK_TITLE " - \x04 trägt die Sperre in den Start des PCs ein\r\n\r\n"
              "  \x04 [VERZEICHNIS]              trägt sie ein (das Paßwort einmal)\r\n"
              "  \x04 --check [VERZEICHNIS]      prüft, ob der nächste Start durch sie führt\r\n"
              "  \x04 --uninstall [VERZEICHNIS]  nimmt sie aus dem Start\r\n"
              "VERZEICHNIS ist das der Sperre; ohne Angabe \\VESTRIK auf dem Startlaufwerk.\r\n"
              "  --menu-choice N    die Wahl des Bootmenüs, die bleibt (FreeDOS: die Nummer,\r\n"
              "                     MS-DOS: der Blockname); sonst die Vorgabe des Menüs\r\n"
              "  --boot-drive X:    das Startlaufwerk, wenn der PC von einem anderen startete\r\n"
              "  --password-stdin   das Paßwort als eine Zeile der Standardeingabe\r\n"
              "  --remove-files     mit --uninstall: auch Paßwort, Einstellungen, Logbuch\r\n"));
    tell(installerHelpOfThePlatform());
    tell(TEXT("  --help, /?         diese Hilfe     --version   die Version\r\n"
              "In FDCONFIG.SYS (FreeDOS; sonst CONFIG.SYS): INSTALL=, SWITCHES=/N, kein Menü,\r\n"
              "eine REM-Zeile; die Datei davor bleibt als .VBK. Status: 0 fertig,\r\n"
              "1 Dateifehler oder Prüfung nicht bestanden, 2 abgelehnt (nichts geändert).\r\n"));
}

// --- names on the boot drive --------------------------------------------------------------

uint8_t drive;          // the boot drive's letter
char batch[80];         // the start-up batch file

// The directory as a full DOS path in capitals: "X:\..." as given, "\..."
// on the boot drive; false for anything else.
bool resolveDirectory(const char* given) {
    uint16_t n = 0;
    const char* rest = given;
    if (given[0] != 0 && given[1] == ':') {
        uint8_t letter = static_cast<uint8_t>(given[0] & ~0x20);
        if (letter != drive && !onThePc()) return false;  // the one disk of vestrik-install
        directory[n++] = static_cast<char>(letter);
        rest = given + 2;
    } else {
        directory[n++] = static_cast<char>(drive);
    }
    directory[n++] = ':';
    if (rest[0] != '\\') return false;
    for (; *rest != 0; ++rest) {
        if (n + 12u >= sizeof directory) return false;
        char c = *rest;
        if (c == ' ' || c == '/' || c == '"' || c < 32) return false;
        directory[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    while (n > 3 && directory[n - 1] == '\\') --n;
    directory[n] = 0;
    joinPath(directory, "VSTART.COM", gateProgram, sizeof gateProgram);
    return true;
}

// --- the kernel ------------------------------------------------------------------------------

enum class Kernel : uint8_t { freedos, msdos, msdos7, old, other };
Kernel kernel;
Dialect dialect;
uint8_t kernelOem;

StartupText textA;  // the start-up file (or another file) as read
StartupText textB;  // the text written

// Whether a file of the root holds `word` (letters in either case), read
// into textB.
bool rootFileHolds(const char* file, const char* wanted) {
    char path[80];
    rootName(drive, file, path, sizeof path);
    bool whole;
    if (diskReadFile(path, textB.bytes, maxStartupBytes, textB.length, whole) != 0) return false;
    return findWord(textB.view(), wanted) < textB.length;
}

void findKernel() {
    KernelAnswer asked = runningKernel();
    bool running = onThePc() && asked.known && (!options.hasBootDrive || options.bootDrive == bootDrive());
    kernelOem = asked.oem;
    if (running) {
        if (asked.oem == 0xFD) kernel = Kernel::freedos;
        else if (asked.oem == 0xFF) kernel = asked.major < 4 ? Kernel::old : asked.major >= 7 ? Kernel::msdos7 : Kernel::msdos;
        else kernel = Kernel::other;
    } else {
        char path[80];
        rootName(drive, "KERNEL.SYS", path, sizeof path);
        bool freedos = pathExists(path);
        rootName(drive, "IO.SYS", path, sizeof path);
        bool io = pathExists(path);
        rootName(drive, "MSDOS.SYS", path, sizeof path);
        bool msdos = pathExists(path);
        kernelOem = 0;
        if (freedos) kernel = Kernel::freedos;
        else if (io && msdos) kernel = rootFileHolds("MSDOS.SYS", "[Options]") ? Kernel::msdos7 : Kernel::msdos;
        else kernel = Kernel::other;
    }
    dialect = kernel == Kernel::freedos ? Dialect::freedos : Dialect::msdos;
}

// The lines for a start-up file of a kernel the installer does not know.
[[noreturn]] void refuseKernel() {
    said.subject = TextView{reinterpret_cast<const uint8_t*>(directory), 2};
    said.number = kernelOem;
    complain(kernel == Kernel::old ? TEXT("Auf \x07 läuft ein DOS vor Version 4: es kennt INSTALL= nicht.\r\n")
                                   : TEXT("Der Kernel auf \x07 ist weder FreeDOS noch MS-DOS (OEM \x06). Von Hand in die\r\n"
                                          "Startdatei, die er liest, ohne Bootmenü:\r\n    SWITCHES=/N\r\n    INSTALL=\x03\r\n"));
    refuseNothingChanged();
}

void findStartupFile() {
    char fdconfig[80];
    rootName(drive, "FDCONFIG.SYS", fdconfig, sizeof fdconfig);
    if (dialect == Dialect::freedos && pathExists(fdconfig)) copyPath(fdconfig, target, sizeof target);
    else rootName(drive, "CONFIG.SYS", target, sizeof target);
    workName(target, "VBK", backup, sizeof backup);
}

// A path without its drive: "FDCONFIG.VBK" of "C:\FDCONFIG.VBK".
TextView withoutDrive(const char* path) {
    TextView t = view(path);
    return TextView{t.data + 3, static_cast<uint16_t>(t.length - 3)};
}

// --- a change cut off --------------------------------------------------------------------------

// With `examineOnly` the number of faults (0 or 1); otherwise 0, a change
// cut off finished.
int finishCutOffChange(bool examineOnly) {
    RepairOutcome outcome;
    char changed[80];
    uint16_t error = repairStartupChange(drive, examineOnly, textA, textB, outcome, changed, sizeof changed);
    if (error != 0) fileFailed(changed, error);
    said.subject = view(changed);
    if (outcome == RepairOutcome::mismatch) {
        complain(TEXT("Die Reste einer unterbrochenen Änderung (\\VINSTALL.VMK, \x07) passen nicht zu\r\n"
                      "den Dateien: nichts geändert. Die Startdatei von Hand prüfen, dann VINSTALL.VMK\r\n"
                      "löschen.\r\n"));
        finish(exitFailed);
    }
    if (outcome == RepairOutcome::none || (outcome == RepairOutcome::discarded && !examineOnly)) return 0;
    if (examineOnly) {
        tell(TEXT("- Eine Änderung der Startdateien wurde unterbrochen.\r\n"
                  "  Abhilfe: \x04 ohne --check aufrufen: es beendet sie.\r\n"));
        return 1;
    }
    tell(TEXT("Unterbrochene Änderung von \x07 beendet.\r\n"));
    return 0;
}

// --- the installation's directory -----------------------------------------------------------

// Files are read in pieces through the start-up text's buffer: by the time
// a lock is checked or a file summed, that text is no longer needed (the
// install has composed its new text, the check has examined it).
uint8_t* const pieces = textA.bytes;
constexpr uint16_t piecesRoom = 512;
PasswordCode storedCode;
PasswordCode enteredCode;

int faults;

// The rest of a fault whose line "- ..." is printed: the fix below it.
void faultFix(TextView fix) {
    ++faults;
    tell(fix);
    tell(TEXT(".\r\n"));
}

// One fault of the check: what is wrong, and below it the fix.
void fault(TextView what) {
    tell(TEXT("- "));
    faultFix(what);
}

constexpr TextView copyTheProgramsFix = TEXT("\r\n  Abhilfe: VESTRIK.COM und VSTART.COM aus demselben Vestrik-Paket (BIN) dorthin\r\n  kopieren");
constexpr TextView runSetupFix = TEXT("\r\n  Abhilfe: in \x02 VSETUP aufrufen (setzt das Paßwort)");

// What a file of the directory is not: missing, unreadable, damaged.
void fileFault(const char* file, uint16_t error, bool damaged, TextView fix) {
    said.subject = view(file);
    said.error = error;
    if (error == 2 || error == 3) tell(TEXT("- \x07 in \x02 fehlt"));
    else if (error != 0) tell(TEXT("- \x07 in \x02 ist nicht lesbar: \x08"));
    else if (damaged) tell(TEXT("- \x07 in \x02 ist beschädigt"));
    faultFix(fix);
}

// The lock and its start program, as VSTART checks them.
void checkLock() {
    LockSeal seal;
    bool sealed;
    uint16_t error = readLockSealOfFile("VSTART.COM", pieces, piecesRoom, seal, sealed);
    if (error != 0 || !sealed) {
        if (error == 0) tell(TEXT("- VSTART.COM in \x02 trägt keine Prüfsumme der Sperre"));
        return fileFault("VSTART.COM", error, false, copyTheProgramsFix);
    }
    LockCheck check;
    error = checkLockFile("VESTRIK.COM", seal, pieces, piecesRoom, check);
    if (error == 0 && check == LockCheck::whole) return;
    fileFault("VESTRIK.COM", error, true, copyTheProgramsFix);
}

// The three data files as the lock reads them, and the files it writes
// not read-only. The stored password into storedCode.
void checkDataFiles() {
    storedCode.clear();
    uint16_t errors[3];
    errors[0] = readStoredPassword(storedCode, FileOpening::reading);
    HashedPassword fields;
    if (errors[0] == 0 && decodePasswordForm(storedCode.view(), fields) == PasswordForm::damagedHash)
        errors[0] = dosError::readPastEnd;
    ShortString<2> texts[settingsRecordCount];
    errors[1] = readSettingsTexts(texts, FileOpening::reading);
    LockoutRecords records;
    errors[2] = readLockoutRecords(records);
    const char* const names[] = {passwordFileName, settingsFileName, lockoutFileName};
    for (int i = 0; i < 3; ++i)
        if (errors[i] != 0) fileFault(names[i], errors[i] == dosError::readPastEnd ? 0 : errors[i], true, runSetupFix);
    // The lock opens its files for writing too, and writes VESTRIK.003,
    // VESTRIK.004 and LOGBUCH.LOG.
    const char* const written[] = {passwordFileName, settingsFileName, lockoutFileName, journalFileName, auditLogFileName};
    for (const char* file : written) {
        EntryInfo e;
        lookUpEntry(file, e);
        if (e.kind != EntryKind::file || (e.attributes & fileAttribute::readOnly) == 0) continue;
        said.subject = view(file);
        fault(TEXT("\x07 in \x02 ist schreibgeschützt; die Sperre schreibt sie beim Start\r\n"
                   "  Abhilfe: ATTRIB -R \x02\\\x07"));
    }
}

// The room the lock needs at its next start.
void checkRoom() {
    uint32_t freeBytes, clusterBytes;
    uint16_t error = diskFreeSpace(static_cast<uint8_t>(directory[0]), freeBytes, clusterBytes);
    uint32_t needed = roomClusters * clusterBytes;
    if (needed < roomAtLeast) needed = roomAtLeast;
    if (error == 0 && freeBytes >= needed) return;
    said.subject = TextView{reinterpret_cast<const uint8_t*>(directory), 2};
    said.error = error;
    said.number = freeBytes;
    if (error != 0) return fault(TEXT("Der freie Platz auf \x07 ist nicht zu erfahren: \x08"));
    tell(TEXT("- Auf \x07 sind nur \x06 Bytes frei; die Sperre braucht beim Start "));
    said.number = needed;
    faultFix(TEXT("\x06\r\n  (zwei Cluster: LOGBUCH.LOG und VESTRIK.004 wachsen um je bis zu einen)\r\n"
                  "  Abhilfe: Platz schaffen (etwa LOGBUCH.LOG kürzen)"));
}

// The directory's lock, data files and room; the faults counted.
void checkInstallationDirectory() {
    if (enterInstallationDirectory(directory) != 0)
        return fault(TEXT("Das Verzeichnis \x02 gibt es nicht\r\n  Abhilfe: Vestrik dort einrichten "
                          "(VSETUP) oder das richtige Verzeichnis angeben"));
    checkLock();
    checkDataFiles();
    leaveInstallationDirectory();
    checkRoom();
}

// --- the start-up file the kernel reads ------------------------------------------------------

// The file into `into`: true when it is there; a file that cannot be read
// whole ends the run.
bool readStartupFile(const char* path, StartupText& into) {
    EntryInfo e;
    diskLookUp(path, e);
    into.length = 0;
    if (e.kind == EntryKind::none) return false;
    bool whole;
    uint16_t error = e.kind == EntryKind::file ? diskReadFile(path, into.bytes, sizeof into.bytes, into.length, whole)
                                               : dosError::accessDenied;
    if (error != 0) fileFailed(path, error);
    if (!whole || into.length > maxStartupBytes) {
        said.subject = view(path);
        said.number = maxStartupBytes;
        complain(TEXT("\x07 hat mehr als \x06 Bytes: so lange Startdateien bearbeitet \x04 nicht.\r\n"));
        refuseNothingChanged();
    }
    return true;
}

void checkStartup() {
    bool there = readStartupFile(target, textA);
    StartupFindings f;
    examineStartup(textA.view(), dialect, f);
    if (!there) return fault(TEXT("\x01 fehlt: der Kernel liest keine Startdatei\r\n  Abhilfe: \x04 ohne --check"));
    constexpr TextView callInstaller = TEXT("\r\n  Abhilfe: \x04 ohne --check aufrufen");
    if (f.gateLines == 0) {
        fault(TEXT("\x01 startet die Sperre nicht (keine INSTALL=-Zeile für VSTART.COM)\r\n"
                   "  Abhilfe: INSTALL=\x03 eintragen oder \x04 ohne --check aufrufen"));
    } else {
        char program[84];
        uint16_t n = f.gateProgram.length < sizeof program - 1 ? f.gateProgram.length : sizeof program - 1;
        for (uint16_t i = 0; i < n; ++i) program[i] = static_cast<char>(f.gateProgram.data[i]);
        program[n] = 0;
        said.subject = f.lockDirectory;
        if (!samePath(f.lockDirectory, view(directory))) {
            tell(TEXT("- Die INSTALL=-Zeile von \x01 startet die Sperre in \x07, nicht in \x02"));
            faultFix(callInstaller);
        } else if (!(n > 2 && program[1] == ':' && program[2] == '\\') ||
                   (!pathExists(program) && !samePath(view(program), view(gateProgram)))) {
            // (VSTART.COM of the lock's own directory: the directory's check names it.)
            said.subject = view(program);
            fault(TEXT("\x07 aus der INSTALL=-Zeile gibt es nicht\r\n  Abhilfe: den vollen Pfad von VSTART.COM "
                       "eintragen"));
        }
        if (f.gateAsks)
            fault(TEXT("Die INSTALL=-Zeile fragt beim Start nach (\"?\"): mit N liefe die Sperre nicht\r\n"
                       "  Abhilfe: das Fragezeichen entfernen"));
        if (f.gateLines > 1)
            fault(TEXT("Mehr als eine INSTALL=-Zeile startet VSTART.COM\r\n  Abhilfe: nur eine behalten"));
    }
    if (!f.switchesOff)
        fault(TEXT("SWITCHES=/N fehlt: F5 und F8 übergehen beim Start die INSTALL=-Zeile\r\n"
                   "  Abhilfe: SWITCHES=/N eintragen oder \x04 ohne --check aufrufen"));
    if (f.menu || f.gateInChoice) {
        tell(TEXT("- Ein Bootmenü ist geblieben: an ihm wirken F5 und F8 immer"));
        faultFix(callInstaller);
    }
    if (kernel == Kernel::msdos7 && !rootFileHolds("MSDOS.SYS", "BootKeys=0"))
        fault(TEXT("MS-DOS 7 nimmt die Starttasten aus MSDOS.SYS: dort fehlt BootKeys=0\r\n"
                   "  Abhilfe: ATTRIB -R -S -H MSDOS.SYS im Hauptverzeichnis, dann unter [Options]\r\n"
                   "  die Zeile BootKeys=0 eintragen"));
}

// DoubleSpace and DriveSpace keep Ctrl+F5 and Ctrl+F8 until told otherwise.
void noteCompression() {
    if (dialect != Dialect::msdos) return;
    const char* const drivers[] = {"DBLSPACE.BIN", "DRVSPACE.BIN"};
    for (const char* driver : drivers) {
        char path[80];
        rootName(drive, driver, path, sizeof path);
        if (!pathExists(path)) continue;
        said.subject = TextView{reinterpret_cast<const uint8_t*>(driver), 8};
        tell(TEXT("Hinweis: mit \x07 bleiben Strg+F5 und Strg+F8 offen, bis \x07 /SWITCHES:N lief.\r\n"));
    }
}

// The whole check; the number of faults.
int checkAll() {
    faults = finishCutOffChange(true);
    findStartupFile();
    checkStartup();
    checkInstallationDirectory();
    noteCompression();
    return faults;
}

[[noreturn]] void reportCheck() {
    if (faults == 0) {
        said.subject = TextView{reinterpret_cast<const uint8_t*>(target), 2};
        tell(TEXT("Prüfung bestanden: der nächste Start von \x07 führt durch die Sperre in \x02.\r\n"));
        finish(exitDone);
    }
    said.number = static_cast<uint32_t>(faults);
    tell(TEXT("Prüfung nicht bestanden: \x06 Fehler.\r\n"));
    finish(exitFailed);
}

// --- the password -------------------------------------------------------------------------------

// The lock's entry: Backspace begins it again, Enter or the key 31 ends it,
// the 21st key ends it by itself.
constexpr uint16_t keysPerEntry = 21;

// One key of the password from standard input's line (the setup tool's
// rule: CR or LF ends it, a byte 0 is an extended key with the scan code
// after it, Ctrl-Z as the last byte is the end-of-file mark); 13 at its
// end. `pending` holds a byte read ahead, `hasPending` whether it does.
bool lineKey(uint8_t& key, bool& hasPending, uint8_t& pending) {
    if (hasPending) {
        hasPending = false;
        key = pending;
        return true;
    }
    uint8_t byte;
    if (!installerInputByte(byte) || byte == '\r' || byte == '\n') {
        key = 13;
        return true;
    }
    if (byte == 26 || byte == 0) {
        uint8_t next;
        bool more = installerInputByte(next);
        if (byte == 0 && !more) return false;
        if (byte == 26 && (!more || next == '\r' || next == '\n')) {
            key = 13;
            return true;
        }
        key = byte;
        hasPending = true;
        pending = next;
        return true;
    }
    int c = installerInputCharacter(byte);
    if (c < 0) return false;
    key = static_cast<uint8_t>(c);
    return true;
}

// The password typed once (or the line), into enteredCode; the end of the
// run when the entry is left.
void takePassword() {
    bool fromLine = options.passwordStdin;
    if (!fromLine && !installerInputIsKeyboard()) {
        complain(TEXT("Die Standardeingabe ist keine Tastatur: --password-stdin angeben.\r\n"));
        refuseNothingChanged();
    }
    if (!fromLine) {
        takePasswordKeys();
        tell(TEXT("Das Paßwort der Sperre, einmal, wie beim Start (Esc als erste Taste bricht ab).\r\n"));
    }
    bool hasPending = false;
    uint8_t pending = 0;
    for (;;) {
        if (!fromLine) tell(TEXT("Paßwort: "));
        enteredCode.clear();
        uint16_t keys = 0;
        for (;;) {
            uint8_t key;
            bool read = fromLine ? lineKey(key, hasPending, pending) : readPasswordKey(key);
            if (!read || (!fromLine && key == 27 && keys == 0)) {
                if (!fromLine) tell(TEXT("\r\n"));
                complain(read ? TEXT("Abgebrochen mit Esc.\r\n") : TEXT("Die Eingabe endete vor dem Paßwort.\r\n"));
                refuseNothingChanged();
            }
            if (key == 8) break;
            if (key == 13 || key == 31 || (appendKeyCode(enteredCode, key), ++keys == keysPerEntry)) {
                if (!fromLine) tell(TEXT("\r\n"));
                return;
            }
        }
        if (!fromLine) tell(TEXT("\r\nRücktaste: die Eingabe beginnt von vorn.\r\n"));
    }
}

// --- the programs of the release ------------------------------------------------------------------

// The length and CRC-32 of a file the system's services open by `native`.
bool fileSum(const char* native, uint32_t& length, uint32_t& crc) {
    RecordFile f;
    if (openRecordFileForReading(f, native, 1) != 0) return false;
    uint32_t running = crc32Begin;
    length = 0;
    uint16_t got = 1, error = 0;
    while (error == 0 && got > 0) {
        error = readBytes(f, pieces, piecesRoom, got);
        running = crc32Add(running, pieces, got);
        length += got;
    }
    closeRecordFile(f);
    crc = crc32End(running);
    return error == 0;
}

const char* const programs[] = {"VESTRIK.COM", "VSTART.COM"};
char releaseNames[2][96];
bool copyPrograms;

// Whether the release's programs go into the directory: they are there, a
// pair, and the directory does not hold them already.
void decideCopy() {
    copyPrograms = false;
    if (releaseIsDirectory(directory)) return;
    for (int i = 0; i < 2; ++i) {
        if (!releaseProgram(programs[i], releaseNames[i], sizeof releaseNames[i])) return;
        if (fileExists(releaseNames[i])) continue;
        if (onThePc()) return;  // VINSTALL.COM alone: the programs must be in the directory
        said.subject = view(releaseNames[i]);
        complain(TEXT("\x07 fehlt (--programs nennt das Verzeichnis von VESTRIK.COM und VSTART.COM).\r\n"));
        refuseNothingChanged();
    }
    LockSeal seal;
    bool sealed;
    LockCheck check = LockCheck::wrongSum;
    uint16_t error = readLockSealOfFile(releaseNames[1], pieces, piecesRoom, seal, sealed);
    if (error == 0 && sealed) error = checkLockFile(releaseNames[0], seal, pieces, piecesRoom, check);
    if (error != 0 || !sealed || check != LockCheck::whole) {
        said.subject = view(releaseNames[0]);
        complain(TEXT("\x07 und VSTART.COM daneben gehören nicht zusammen (die Prüfsumme in\r\n"
                      "VSTART.COM paßt nicht): Vestrik neu aus einem Paket kopieren.\r\n"));
        refuseNothingChanged();
    }
    // The same programs in the directory already: nothing to copy.
    uint32_t length[2], crc[2];
    bool same = enterInstallationDirectory(directory) == 0;
    for (int i = 0; i < 2 && same; ++i)
        same = fileSum(releaseNames[i], length[0], crc[0]) && fileSum(programs[i], length[1], crc[1]) &&
               length[0] == length[1] && crc[0] == crc[1];
    leaveInstallationDirectory();
    copyPrograms = !same;
}

void copyTheRelease() {
    if (!copyPrograms) return;
    if (!pathExists(directory)) {
        uint16_t error = diskMakeDirectory(directory);
        if (error != 0) fileFailed(directory, error);
    }
    for (int i = 0; i < 2; ++i) {
        char path[96], work[96];
        joinPath(directory, programs[i], path, sizeof path);
        workName(path, "VNW", work, sizeof work);
        // (The start-up file's text is no longer needed: its buffer is the copy's.)
        // A work file a cut left half made is deleted, not emptied.
        uint16_t error = deleteIfThere(work);
        if (error == 0) error = diskCopyIn(releaseNames[i], work, textA.bytes, sizeof textA.bytes);
        if (error == 0) error = deleteIfThere(path);
        if (error == 0) error = diskRename(work, path);
        diskFlush();
        if (error != 0) fileFailed(path, error);
    }
    tell(TEXT("VESTRIK.COM und VSTART.COM nach \x02 kopiert.\r\n"));
}

// --- the install ------------------------------------------------------------------------------------

// Why a start-up text is refused, by Refusal.
constexpr TextView refusalReasons[] = {
    TEXT(""),
    TEXT("zu lang"),
    TEXT("ein CR ohne LF (der FreeDOS-Kernel liest so eine Datei als eine Zeile);\r\nmit CR LF speichern"),
    TEXT("INCLUDE= holt Zeilen aus einem anderen Block"),
    TEXT("ein Untermenü (SUBMENU=)"),
    TEXT("ein Menü, das nicht zu verstehen ist"),
    TEXT("ein Bootmenü ohne Vorgabe: --menu-choice nennt die Wahl, die bleibt"),
    TEXT("diese Wahl hat das Bootmenü nicht"),
    TEXT("der Name der Wahl ist zu lang"),
};
static_assert(sizeof refusalReasons / sizeof refusalReasons[0] == static_cast<int>(Refusal::choiceTooLong) + 1,
              "a reason for each refusal");

[[noreturn]] void refuseStartupText(const InstallOutcome& o) {
    said.number = o.line;
    said.subject = refusalReasons[static_cast<int>(o.refusal)];
    complain(o.line > 0 ? TEXT("\x01, Zeile \x06: \x07") : TEXT("\x01: \x07"));
    complain(TEXT(".\r\nVon Hand eintragen, ohne Bootmenü:\r\n    SWITCHES=/N\r\n    INSTALL=\x03\r\n"));
    refuseNothingChanged();
}

// The start-up file as it must be before anything is written to it.
void refuseUnwritable(const char* path) {
    EntryInfo e;
    diskLookUp(path, e);
    said.subject = view(path);
    if (e.kind == EntryKind::other) complain(TEXT("\x07 ist keine Datei.\r\n"));
    else if (e.kind == EntryKind::file && (e.attributes & fileAttribute::readOnly) != 0)
        complain(TEXT("\x07 ist schreibgeschützt. Erst aufrufen:\r\n    ATTRIB -R \x07\r\n"));
    else return;
    refuseNothingChanged();
}

void changeFile(const char* path, ChangePlan plan, bool keepOld, bool dropBackup) {
    ChangeRequest r{};
    r.plan = plan;
    copyPath(path, r.target, sizeof r.target);
    r.keepOld = keepOld;
    r.dropBackup = dropBackup;
    uint16_t error = changeStartupFile(r, textB, textA);
    if (error == 0) return;
    said.subject = view(path);
    said.error = error;
    complain(TEXT("\x07: \x08. Der nächste Aufruf von \x04 beendet die Änderung.\r\n"));
    finish(exitFailed);
}

// The earlier start of the lock out of the start-up batch file.
void takeOutBatchStart() {
    TextView named = startupBatchOf(textB.view(), dialect);
    if (named.length == 0 || named.length > 70) {
        rootName(drive, "AUTOEXEC.BAT", batch, sizeof batch);
    } else {
        uint16_t n = 0;
        bool withDrive = named.length > 1 && named.data[1] == ':';
        if (!withDrive) {
            batch[n++] = static_cast<char>(drive);
            batch[n++] = ':';
            if (named.data[0] != '\\') batch[n++] = '\\';
        }
        for (uint16_t i = 0; i < named.length; ++i) {
            uint8_t c = named.data[i];
            batch[n++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        batch[n] = 0;
        if (withDrive && static_cast<uint8_t>(batch[0]) != drive) return;  // another drive's: not ours
    }
    EntryInfo e;
    diskLookUp(batch, e);
    if (e.kind != EntryKind::file) return;
    said.subject = view(batch);
    // A file that cannot be looked through may start the lock a second time.
    bool whole = false;
    if (e.size > maxStartupBytes || diskReadFile(batch, textA.bytes, sizeof textA.bytes, textA.length, whole) != 0 ||
        !whole)
        return tell(TEXT("Hinweis: \x07 ist größer als 3072 Bytes oder nicht lesbar:\r\n"
                         "startet sie die Sperre auch, diese Zeilen von Hand entfernen.\r\n"));
    uint8_t taken;
    Refusal refusal;
    takeOutEarlierStart(textA.view(), withoutDrive(target), textB, taken, refusal);
    if (taken == 0) return;
    said.number = taken;
    if ((e.attributes & fileAttribute::readOnly) != 0)
        return tell(TEXT("Hinweis: \x07 startet die Sperre auch, ist aber schreibgeschützt: diese Zeilen\r\n"
                         "von Hand entfernen.\r\n"));
    changeFile(batch, ChangePlan::replace, false, false);
    tell(TEXT("\x07: der frühere Start der Sperre ist herausgenommen (\x06 Zeilen als REM).\r\n"));
}

[[noreturn]] void install() {
    // A change cut off is finished first; the start-up file is then the
    // one it leaves (FDCONFIG.SYS may have been away while CONFIG.SYS stood in).
    finishCutOffChange(false);
    findStartupFile();
    refuseUnwritable(target);
    bool existed = readStartupFile(target, textA);
    InstallRequest request{dialect, view(gateProgram), options.choice.view(), withoutDrive(backup), existed};
    InstallOutcome o;
    composeInstall(textA.view(), request, textB, o);
    if (o.refusal != Refusal::none) refuseStartupText(o);
    if (o.changed && !o.recordCarried && pathExists(backup)) {
        complain(TEXT("\x05 gibt es schon (von einer früheren Installation?): umbenennen oder\r\n"
                      "löschen, dann \x04 erneut aufrufen.\r\n"));
        refuseNothingChanged();
    }

    // The installation before the start-up: the lock whole (or the
    // release's, which is copied), the data files, the password.
    decideCopy();
    faults = 0;
    if (!copyPrograms) {
        checkInstallationDirectory();
    } else if (enterInstallationDirectory(directory) == 0) {
        checkDataFiles();
        leaveInstallationDirectory();
    } else {
        fault(TEXT("In \x02 ist noch kein Paßwort eingerichtet\r\n  Abhilfe: \x02 anlegen, darin VSETUP aufrufen"));
    }
    if (faults > 0) {
        complain(TEXT("Nichts eingetragen.\r\n"));
        finish(exitFailed);
    }
    takePassword();
    bool accepted = passwordAccepted(enteredCode, storedCode);
    forgetSecret(&enteredCode, sizeof enteredCode);
    forgetSecret(&storedCode, sizeof storedCode);
    if (!accepted) {
        complain(TEXT("Das ist nicht das Paßwort der Sperre in \x02: nichts eingetragen.\r\n"));
        finish(exitRefused);
    }
    copyTheRelease();

    if (!o.changed) {
        tell(TEXT("\x01 startet die Sperre schon so: nichts geändert.\r\n"));
    } else {
        changeFile(target, existed ? planFor(target, dialect) : ChangePlan::create, !o.recordCarried, false);
        tell(TEXT("\x01: INSTALL=\x03"));
        if (o.switchesAdded) tell(TEXT(", SWITCHES=/N"));
        said.subject = o.choice.view();
        if (o.menuFlattened) tell(TEXT(", das Bootmenü flach (Wahl \x07, SET CONFIG=\x07)"));
        if (o.gateLinesReplaced > 0) tell(TEXT(", die frühere INSTALL=-Zeile ersetzt"));
        if (o.shellLinesDropped > 0) tell(TEXT(", nur die letzte SHELL-Zeile behalten"));
        tell(existed && !o.recordCarried ? TEXT(" eingetragen; die Datei davor ist \x05.\r\n") : TEXT(" eingetragen.\r\n"));
        takeOutBatchStart();
    }
    checkAll();
    reportCheck();
}

// --- the uninstall ------------------------------------------------------------------------------------

void removeDataFiles() {
    // With the seed of the hashed password's salt that VSETUP keeps on DOS.
    const char* const names[] = {passwordFileName, settingsFileName, lockoutFileName, journalFileName, auditLogFileName,
                                 "Vestrik.rnd", "Vestrik.nrd"};
    said.number = 0;
    for (const char* file : names) {
        char path[96];
        joinPath(directory, file, path, sizeof path);
        if (!pathExists(path)) continue;
        uint16_t error = diskDelete(path);
        if (error != 0) fileFailed(path, error);
        ++said.number;
    }
    tell(TEXT("In \x02 gelöscht: \x06 Dateien (Paßwort, Einstellungen, Sperrzeit, Logbuch).\r\n"));
}

[[noreturn]] void uninstall() {
    finishCutOffChange(false);
    findStartupFile();
    bool there = readStartupFile(target, textA);
    UninstallOutcome u;
    composeUninstall(textA.view(), dialect, textB, u);
    // The install's own file, its backup gone: its lines go.
    if (u.way == UninstallWay::restoreBackup && !pathExists(backup)) u.way = UninstallWay::removeLines;
    if (!there || u.way == UninstallWay::notInstalled) {
        tell(there ? TEXT("\x01 startet die Sperre nicht: nichts geändert.\r\n")
                   : TEXT("\x01 gibt es nicht: nichts geändert.\r\n"));
    } else {
        refuseUnwritable(target);
        if (u.way == UninstallWay::deleteFile) {
            uint16_t error = deleteStartupFile(target);
            if (error != 0) fileFailed(target, error);
            tell(TEXT("\x01 gelöscht: vor der Installation gab es die Datei nicht.\r\n"));
        } else if (u.way == UninstallWay::restoreBackup) {
            bool whole;
            uint16_t error = diskReadFile(backup, textB.bytes, sizeof textB.bytes, textB.length, whole);
            if (error != 0) fileFailed(backup, error);
            changeFile(target, planFor(target, dialect), false, true);
            tell(TEXT("\x01 ist wieder die Datei von vor der Installation (aus \x05).\r\n"));
        } else {
            changeFile(target, planFor(target, dialect), false, false);
            tell(TEXT("\x01: die Zeilen der Sperre sind herausgenommen"));
            if (u.switchesRemoved) tell(TEXT(", das /N von SWITCHES auch"));
            if (u.switchesUnknown) tell(TEXT("; SWITCHES=/N bleibt (wer es eintrug, ist nicht bekannt)"));
            tell(u.menuInBackup ? TEXT(".\r\nDas Bootmenü ist nicht zurück: es steht in \x05, der Datei davor.\r\n")
                                : TEXT(".\r\n"));
        }
    }
    if (options.removeFiles) removeDataFiles();
    else tell(TEXT("Paßwort, Einstellungen und Logbuch in \x02 bleiben (--remove-files löscht sie).\r\n"));
    finish(exitDone);
}

}  // namespace

void installerMain() {
    takeCommandLine();
    if (options.help) {
        printHelp();
        finish(exitDone);
    }
    if (options.version) {
        writeVersion(installerOut);
        finish(exitDone);
    }
    drive = options.hasBootDrive ? options.bootDrive : bootDrive();
    useBootDrive(drive);
    if (!resolveDirectory(options.hasDirectory ? options.directory : "\\VESTRIK"))
        wrongCommandLine(TEXT("das Verzeichnis mit vollem Pfad (auf dem Startlaufwerk), etwa C:\\VESTRIK"));
    findKernel();
    if (kernel == Kernel::other || kernel == Kernel::old) refuseKernel();
    if (options.uninstall) uninstall();
    if (options.check) {
        checkAll();
        reportCheck();
    }
    install();
}
