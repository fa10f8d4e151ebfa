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

void out(TextView t) { installerOut(t); }
void out(const char* ascii) { installerOut(asciiView(ascii)); }
void err(TextView t) { installerError(t); }
void err(const char* ascii) { installerError(asciiView(ascii)); }
void number(void (*print)(TextView), uint32_t n) {
    uint8_t digits[10];
    print(TextView{digits, decimalDigits(n, digits)});
}
void errorMeaning(void (*print)(TextView), uint16_t error) {
    print(TEXT("Fehler "));
    number(print, error);
    TextView meaning = fileErrorMeaning(error);
    if (meaning.length > 0) {
        print(TEXT(" ("));
        print(meaning);
        print(TEXT(")"));
    }
}
void name() { out(installerName()); }

[[noreturn]] void finish(uint8_t code) { installerExit(code); }

[[noreturn]] void refuseNothingChanged() {
    err(TEXT("Nichts geändert. Hilfe: "));
    err(installerName());
    err(" --help\r\n");
    finish(exitRefused);
}

[[noreturn]] void fileFailed(const char* path, uint16_t error) {
    err(asciiView(path));
    err(": ");
    errorMeaning(err, error);
    err(".\r\n");
    finish(exitFailed);
}

// --- the command line -------------------------------------------------------------------

struct Options {
    bool help, version, check, uninstall, removeFiles, passwordStdin;
    bool hasDirectory;
    PathText directory;
    bool hasChoice;
    ShortString<maxChoiceLength> choice;
    bool hasBootDrive;
    uint8_t bootDrive;
};
Options options;
PathText word;

TextView wordView() { return TextView{reinterpret_cast<const uint8_t*>(word.text), word.length}; }

[[noreturn]] void wrongCommandLine(TextView why) {
    err(why);
    err("\r\n");
    refuseNothingChanged();
}

void takeCommandLine() {
    options = Options{};
    int count = installerArgumentCount();
    for (int i = 0; i < count; ++i) {
        installerArgument(i, word);
        TextView w = wordView();
        CommandRequest asked = commandWordRequest(w, sameWord);
        if (asked == CommandRequest::showHelp) options.help = true;
        else if (asked == CommandRequest::showVersion) options.version = true;
        else if (sameWord(w, "--check")) options.check = true;
        else if (sameWord(w, "--uninstall")) options.uninstall = true;
        else if (sameWord(w, "--remove-files")) options.removeFiles = true;
        else if (sameWord(w, "--password-stdin")) options.passwordStdin = true;
        else if (sameWord(w, "--menu-choice") || sameWord(w, "--boot-drive")) {
            bool choice = sameWord(w, "--menu-choice");
            if (i + 1 >= count) wrongCommandLine(choice ? TEXT("--menu-choice braucht die Wahl (FreeDOS: ihre Nummer, MS-DOS: den Blocknamen).")
                                                        : TEXT("--boot-drive braucht ein Laufwerk, etwa C:."));
            installerArgument(++i, word);
            w = wordView();
            if (choice) {
                if (w.length == 0 || w.length > maxChoiceLength) wrongCommandLine(TEXT("--menu-choice: die Wahl ist zu lang."));
                options.hasChoice = true;
                options.choice.assign(w);
            } else {
                uint8_t letter = w.length > 0 ? static_cast<uint8_t>(w.data[0] & ~0x20) : 0;
                if (w.length != 2 || w.data[1] != ':' || letter < 'A' || letter > 'Z')
                    wrongCommandLine(TEXT("--boot-drive: ein Laufwerk wie C: angeben."));
                options.hasBootDrive = true;
                options.bootDrive = letter;
            }
        } else if (w.length > 0 && w.data[0] == '-') {
            err(TEXT("Unbekannte Angabe: "));
            err(w);
            wrongCommandLine(TEXT(""));
        } else if (options.hasDirectory) {
            wrongCommandLine(TEXT("Nur ein Verzeichnis angeben."));
        } else {
            options.hasDirectory = true;
            options.directory = word;
        }
    }
    if (options.check && options.uninstall) wrongCommandLine(TEXT("--check und --uninstall gehen nicht zusammen."));
    if (options.removeFiles && !options.uninstall) wrongCommandLine(TEXT("--remove-files nur mit --uninstall."));
    if (options.hasChoice && (options.check || options.uninstall))
        wrongCommandLine(TEXT("--menu-choice gilt nur beim Eintragen."));
    if (options.passwordStdin && (options.check || options.uninstall))
        wrongCommandLine(TEXT("--password-stdin gilt nur beim Eintragen (--uninstall fragt nach keinem Paßwort)."));
}

void printHelp() {
    out(TEXT(VESTRIK_TITLE " - "));
    name();
    out(TEXT(", trägt die Sperre in den Start des PCs ein\r\n\r\n"));
    TextView lines[] = {
        TEXT(" [VERZEICHNIS]              trägt die Sperre ein (das Paßwort einmal)\r\n"),
        TEXT(" --check [VERZEICHNIS]      prüft, ob der nächste Start durch sie führt\r\n"),
        TEXT(" --uninstall [VERZEICHNIS]  nimmt sie aus dem Start\r\n"),
    };
    for (TextView l : lines) {
        out("  ");
        name();
        out(l);
    }
    out(TEXT("VERZEICHNIS ist das der Sperre; ohne Angabe \\VESTRIK auf dem Startlaufwerk.\r\n"
             "  --menu-choice N    die Wahl des Bootmenüs, die bleibt (FreeDOS: die Nummer,\r\n"
             "                     MS-DOS: der Blockname); ohne Angabe die Vorgabe des Menüs\r\n"
             "  --boot-drive X:    das Startlaufwerk (der PC startete von einem anderen)\r\n"
             "  --password-stdin   das Paßwort als eine Zeile der Standardeingabe\r\n"
             "  --remove-files     mit --uninstall: auch Paßwort, Einstellungen und Logbuch\r\n"));
    if (!onThePc())
        out(TEXT("  --root VERZ. | --image DATEI[@@OFFSET]   die DOS-Platte: ein Verzeichnis\r\n"
                 "                     oder ein Abbild (mtools; OFFSET: die Partition)\r\n"
                 "  --programs VERZ.   wo VESTRIK.COM und VSTART.COM liegen (sonst neben dem\r\n"
                 "                     Programm keine: sie müssen schon im VERZEICHNIS sein)\r\n"));
    out(TEXT("  --help, /?         diese Hilfe     --version   die Version\r\n"
             "Geschrieben wird in FDCONFIG.SYS (FreeDOS; ohne sie und unter MS-DOS in\r\n"
             "CONFIG.SYS): INSTALL= für VSTART.COM, SWITCHES=/N, das Bootmenü flach mit\r\n"
             "SET CONFIG=, eine REM-Zeile; die Datei davor bleibt als FDCONFIG.VBK bzw.\r\n"
             "CONFIG.VBK. Status: 0 fertig, 1 Dateifehler oder Prüfung nicht bestanden,\r\n"
             "2 Aufruf falsch oder abgelehnt (nichts geändert).\r\n"));
}

// --- names on the boot drive --------------------------------------------------------------

uint8_t drive;          // the boot drive's letter
char directory[72];     // the lock's, "C:\VESTRIK"
char gateProgram[84];   // "C:\VESTRIK\VSTART.COM"
char target[80];        // the start-up file the kernel reads
char backup[80];        // its .VBK
char batch[80];         // the start-up batch file

void joinPath(char* to, uint16_t room, const char* folder, const char* file) {
    uint16_t n = 0;
    for (; folder[n] != 0 && n + 1 < room; ++n) to[n] = folder[n];
    if (n > 0 && to[n - 1] != '\\' && n + 1 < room) to[n++] = '\\';
    for (uint16_t i = 0; file[i] != 0 && n + 1 < room; ++i) to[n++] = file[i];
    to[n] = 0;
}

void copyPath(char* to, uint16_t room, const char* from) {
    uint16_t n = 0;
    for (; from[n] != 0 && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
}

void rootPath(char* to, uint16_t room, const char* file) {
    char root[4] = {static_cast<char>(drive), ':', '\\', 0};
    joinPath(to, room, root, file);
}

bool exists(const char* path) {
    EntryInfo e;
    diskLookUp(path, e);
    return e.kind != EntryKind::none;
}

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
    joinPath(gateProgram, sizeof gateProgram, directory, "VSTART.COM");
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
    rootPath(path, sizeof path, file);
    bool whole;
    if (diskReadFile(path, textB.bytes, maxStartupBytes, textB.length, whole) != 0) return false;
    TextView w = asciiView(wanted);
    for (uint16_t i = 0; i + w.length <= textB.length; ++i)
        if (sameWord(TextView{textB.bytes + i, w.length}, wanted)) return true;
    return false;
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
        rootPath(path, sizeof path, "KERNEL.SYS");
        bool freedos = exists(path);
        rootPath(path, sizeof path, "IO.SYS");
        bool io = exists(path);
        rootPath(path, sizeof path, "MSDOS.SYS");
        bool msdos = exists(path);
        kernelOem = 0;
        if (freedos) kernel = Kernel::freedos;
        else if (io && msdos) kernel = rootFileHolds("MSDOS.SYS", "[Options]") ? Kernel::msdos7 : Kernel::msdos;
        else kernel = Kernel::other;
    }
    dialect = kernel == Kernel::freedos ? Dialect::freedos : Dialect::msdos;
}

// The lines for a start-up file of a kernel the installer does not know.
[[noreturn]] void refuseKernel() {
    err(TEXT("Auf "));
    char d[3] = {static_cast<char>(drive), ':', 0};
    err(d);
    if (kernel == Kernel::old) {
        err(TEXT(" läuft ein DOS vor Version 4: es kennt INSTALL= nicht.\r\n"));
        refuseNothingChanged();
    }
    err(TEXT(" ist weder FreeDOS noch MS-DOS zu erkennen"));
    if (kernelOem != 0) {
        err(TEXT(" (OEM-Nummer "));
        number(err, kernelOem);
        err(")");
    }
    err(TEXT(". Von Hand in die Startdatei, die sein Kernel liest:\r\n    SWITCHES=/N\r\n    INSTALL="));
    err(asciiView(gateProgram));
    err(TEXT("\r\nund ein Bootmenü entfernen.\r\n"));
    refuseNothingChanged();
}

void findStartupFile() {
    char fdconfig[80];
    rootPath(fdconfig, sizeof fdconfig, "FDCONFIG.SYS");
    if (dialect == Dialect::freedos && exists(fdconfig)) copyPath(target, sizeof target, fdconfig);
    else rootPath(target, sizeof target, "CONFIG.SYS");
    workName(target, "VBK", backup, sizeof backup);
}

// The name the uninstall and the REM line give the backup: "FDCONFIG.VBK".
TextView backupFileName() {
    TextView b = asciiView(backup);
    return TextView{b.data + 3, static_cast<uint16_t>(b.length - 3)};
}

TextView targetFileName() {
    TextView t = asciiView(target);
    return TextView{t.data + 3, static_cast<uint16_t>(t.length - 3)};
}

// --- a change cut off --------------------------------------------------------------------------

// 0 when nothing is left over (or it was finished); with `examineOnly` the
// number of faults (0 or 1).
int finishCutOffChange(bool examineOnly) {
    RepairOutcome outcome;
    char changed[80];
    uint16_t error = repairStartupChange(drive, examineOnly, textA, textB, outcome, changed, sizeof changed);
    if (error != 0) fileFailed(changed, error);
    if (outcome == RepairOutcome::none) return 0;
    if (outcome == RepairOutcome::mismatch) {
        err(TEXT("Reste einer unterbrochenen Änderung (\\VINSTALL.VMK) passen nicht zu den Dateien"));
        if (changed[0] != 0) {
            err(" (");
            err(asciiView(changed));
            err(")");
        }
        err(TEXT(": nichts geändert. Die Startdatei von Hand prüfen, dann \\VINSTALL.VMK löschen.\r\n"));
        finish(exitFailed);
    }
    if (examineOnly) {
        out(TEXT("- Eine Änderung der Startdateien wurde unterbrochen.\r\n  Abhilfe: "));
        name();
        out(TEXT(" ohne --check aufrufen: es beendet sie.\r\n"));
        return 1;
    }
    if (outcome == RepairOutcome::finished) {
        out(TEXT("Unterbrochene Änderung von "));
        out(asciiView(changed));
        out(TEXT(" beendet.\r\n"));
    }
    return 0;
}

// --- the installation's directory -----------------------------------------------------------

uint8_t pieces[4096];
PasswordCode storedCode;
PasswordCode enteredCode;

int faults;

// One fault of the check: what is wrong, then the fix, each on its line.
void fault(TextView what) {
    ++faults;
    out("- ");
    out(what);
}
void fix(TextView what) {
    out(TEXT("\r\n  Abhilfe: "));
    out(what);
}
void endFault() { out(".\r\n"); }

void sayInDirectory() {
    out(TEXT(" in "));
    out(asciiView(directory));
}

// The lock and its start program, as VSTART checks them.
void checkLock() {
    LockSeal seal;
    bool sealed;
    uint16_t error = readLockSealOfFile("VSTART.COM", pieces, sizeof pieces, seal, sealed);
    if (error != 0 || !sealed) {
        fault(TEXT("VSTART.COM"));
        sayInDirectory();
        if (error == 2 || error == 3) out(TEXT(" fehlt"));
        else if (error != 0) out(TEXT(" ist nicht lesbar"));
        else out(TEXT(" trägt keine Prüfsumme der Sperre"));
        fix(TEXT("VESTRIK.COM und VSTART.COM aus demselben Vestrik-Paket (BIN) dorthin kopieren"));
        endFault();
        return;
    }
    LockCheck check;
    error = checkLockFile("VESTRIK.COM", seal, pieces, sizeof pieces, check);
    if (error == 0 && check == LockCheck::whole) return;
    fault(TEXT("VESTRIK.COM"));
    sayInDirectory();
    if (error == 2 || error == 3) out(TEXT(" fehlt"));
    else if (error != 0) out(TEXT(" ist nicht lesbar"));
    else out(TEXT(" ist beschädigt oder nicht die Sperre zu VSTART.COM (Länge oder Prüfsumme)"));
    fix(TEXT("VESTRIK.COM und VSTART.COM aus demselben Vestrik-Paket (BIN) dorthin kopieren"));
    endFault();
}

void runSetupFix() {
    out(TEXT("\r\n  Abhilfe: dort VSETUP aufrufen ("));
    out(asciiView(directory[0] != 0 ? directory : ""));
    out(TEXT(" zum aktuellen Verzeichnis machen, dann VSETUP)"));
}

// The three data files as the lock reads them, and the files it writes
// not read-only. The stored password into storedCode.
void checkDataFiles() {
    storedCode.clear();
    uint16_t error = readStoredPassword(storedCode, FileOpening::reading);
    HashedPassword fields;
    if (error == 0 && decodePasswordForm(storedCode.view(), fields) == PasswordForm::damagedHash) error = dosError::readPastEnd;
    ShortString<2> texts[settingsRecordCount];
    uint16_t settingsError = readSettingsTexts(texts, FileOpening::reading);
    LockoutRecords records;
    uint16_t lockoutError = readLockoutRecords(records);
    const char* const names[] = {passwordFileName, settingsFileName, lockoutFileName};
    uint16_t errors[] = {error, settingsError, lockoutError};
    for (int i = 0; i < 3; ++i) {
        if (errors[i] == 0) continue;
        fault(asciiView(names[i]));
        sayInDirectory();
        if (errors[i] == 2 || errors[i] == 3) out(TEXT(" fehlt"));
        else if (errors[i] == dosError::readPastEnd) out(TEXT(" ist beschädigt (zu kurz oder kein gültiger Eintrag)"));
        else {
            out(TEXT(" ist nicht lesbar: "));
            errorMeaning(out, errors[i]);
        }
        runSetupFix();
        endFault();
    }
    // The lock opens its files for writing too (and writes VESTRIK.003,
    // VESTRIK.004 and LOGBUCH.LOG).
    const char* const written[] = {passwordFileName, settingsFileName, lockoutFileName, journalFileName, auditLogFileName};
    for (const char* file : written) {
        EntryInfo e;
        lookUpEntry(file, e);
        if (e.kind != EntryKind::file || (e.attributes & fileAttribute::readOnly) == 0) continue;
        fault(asciiView(file));
        sayInDirectory();
        out(TEXT(" ist schreibgeschützt: die Sperre schreibt sie beim Start"));
        fix(TEXT("ATTRIB -R "));
        out(asciiView(directory));
        out("\\");
        out(asciiView(file));
        endFault();
    }
}

// The room the lock needs at its next start.
void checkRoom() {
    uint32_t freeBytes, clusterBytes;
    uint16_t error = diskFreeSpace(static_cast<uint8_t>(directory[0]), freeBytes, clusterBytes);
    uint32_t needed = roomClusters * clusterBytes;
    if (needed < roomAtLeast) needed = roomAtLeast;
    if (error == 0 && freeBytes >= needed) return;
    fault(TEXT("Auf "));
    out(TextView{reinterpret_cast<const uint8_t*>(directory), 2});
    if (error != 0) {
        out(TEXT(" ist der freie Platz nicht zu erfahren: "));
        errorMeaning(out, error);
    } else {
        out(TEXT(" sind nur "));
        number(out, freeBytes);
        out(TEXT(" Bytes frei; die Sperre braucht beim Start "));
        number(out, needed);
        out(TEXT(" (zwei Cluster: LOGBUCH.LOG und VESTRIK.004 wachsen um je bis zu einen)"));
    }
    fix(TEXT("Platz schaffen (etwa LOGBUCH.LOG kürzen)"));
    endFault();
}

// The directory's lock, data files and room; the faults counted.
void checkInstallationDirectory() {
    uint16_t error = enterInstallationDirectory(directory);
    if (error != 0) {
        fault(TEXT("Das Verzeichnis "));
        out(asciiView(directory));
        out(TEXT(" gibt es nicht"));
        fix(TEXT("Vestrik dort einrichten (VSETUP) oder das richtige Verzeichnis angeben"));
        endFault();
        return;
    }
    checkLock();
    checkDataFiles();
    leaveInstallationDirectory();
    checkRoom();
}

// --- the start-up file the kernel reads ------------------------------------------------------

// The start-up file into textA: true when it is there (false when it is
// not); a file that cannot be read whole ends the run.
bool readStartupFile(const char* path, StartupText& into) {
    EntryInfo e;
    diskLookUp(path, e);
    into.length = 0;
    if (e.kind == EntryKind::none) return false;
    bool whole;
    uint16_t error = e.kind == EntryKind::file ? diskReadFile(path, into.bytes, sizeof into.bytes, into.length, whole) : 5;
    if (error != 0) fileFailed(path, error);
    if (!whole || into.length > maxStartupBytes) {
        err(asciiView(path));
        err(TEXT(" ist länger als "));
        number(err, maxStartupBytes);
        err(TEXT(" Bytes: so lange Startdateien bearbeitet "));
        err(installerName());
        err(TEXT(" nicht.\r\n"));
        refuseNothingChanged();
    }
    return true;
}

void checkStartup() {
    bool there = readStartupFile(target, textA);
    StartupFindings f;
    examineStartup(textA.view(), dialect, f);
    if (!there) {
        fault(asciiView(target));
        out(TEXT(" fehlt: der Kernel liest keine Startdatei"));
        fix(installerName());
        out(TEXT(" ohne --check trägt die Sperre ein"));
        endFault();
        return;
    }
    if (f.gateLines == 0) {
        fault(asciiView(target));
        out(TEXT(" startet die Sperre nicht (keine INSTALL=-Zeile für VSTART.COM)"));
        fix(TEXT("INSTALL="));
        out(asciiView(gateProgram));
        out(TEXT(" eintragen oder "));
        name();
        out(TEXT(" ohne --check aufrufen"));
        endFault();
    } else {
        char program[84];
        uint16_t n = f.gateProgram.length < sizeof program - 1 ? f.gateProgram.length : sizeof program - 1;
        for (uint16_t i = 0; i < n; ++i) program[i] = static_cast<char>(f.gateProgram.data[i]);
        program[n] = 0;
        bool fullPath = n > 2 && program[1] == ':' && program[2] == '\\';
        if (!samePath(f.lockDirectory, asciiView(directory))) {
            fault(TEXT("Die INSTALL=-Zeile von "));
            out(targetFileName());
            out(TEXT(" startet die Sperre in "));
            out(f.lockDirectory.length > 0 ? f.lockDirectory : TEXT("(keinem Verzeichnis)"));
            out(TEXT(", nicht in "));
            out(asciiView(directory));
            fix(TEXT("sie auf INSTALL="));
            out(asciiView(gateProgram));
            out(TEXT(" ändern ("));
            name();
            out(TEXT(" tut es)"));
            endFault();
        } else if (!fullPath || (!exists(program) && !samePath(asciiView(program), asciiView(gateProgram)))) {
            // (VSTART.COM of the lock's own directory: the directory's check names it.)
            fault(asciiView(program));
            out(TEXT(" aus der INSTALL=-Zeile gibt es nicht"));
            fix(TEXT("den vollen Pfad von VSTART.COM eintragen"));
            endFault();
        }
        if (f.gateAsks) {
            fault(TEXT("Die INSTALL=-Zeile fragt beim Start nach (\"?\"): mit N ließe man die Sperre aus"));
            fix(TEXT("das Fragezeichen entfernen"));
            endFault();
        }
        if (f.gateLines > 1) {
            fault(TEXT("Mehr als eine INSTALL=-Zeile startet VSTART.COM: die Sperre liefe mehrmals"));
            fix(TEXT("nur eine behalten"));
            endFault();
        }
    }
    if (!f.switchesOff) {
        fault(TEXT("SWITCHES=/N fehlt: F5 und F8 übergehen beim Start die INSTALL=-Zeile"));
        fix(TEXT("SWITCHES=/N eintragen (oder /N in die SWITCHES-Zeile)"));
        endFault();
    }
    if (f.menu || f.gateInChoice) {
        fault(TEXT("Ein Bootmenü ist geblieben: an ihm wirken F5 und F8 immer"));
        fix(installerName());
        out(TEXT(" ohne --check macht es flach"));
        endFault();
    }
    if (kernel == Kernel::msdos7 && !rootFileHolds("MSDOS.SYS", "BootKeys=0")) {
        fault(TEXT("MS-DOS 7 nimmt die Starttasten aus MSDOS.SYS, nicht aus SWITCHES: BootKeys=0 fehlt dort"));
        fix(TEXT("ATTRIB -R -S -H "));
        out(TextView{reinterpret_cast<const uint8_t*>(target), 3});
        out(TEXT("MSDOS.SYS, dann unter [Options] die Zeile BootKeys=0 eintragen"));
        endFault();
    }
}

// DoubleSpace and DriveSpace keep Ctrl+F5 and Ctrl+F8 until told otherwise.
void noteCompression() {
    if (dialect != Dialect::msdos) return;
    const char* const drivers[] = {"DBLSPACE.BIN", "DRVSPACE.BIN"};
    const char* const commands[] = {"DBLSPACE /SWITCHES:N", "DRVSPACE /SWITCHES:N"};
    for (int i = 0; i < 2; ++i) {
        char path[80];
        rootPath(path, sizeof path, drivers[i]);
        if (!exists(path)) continue;
        out(TEXT("Hinweis: mit "));
        out(asciiView(drivers[i]));
        out(TEXT(" bleiben Strg+F5 und Strg+F8 offen, bis "));
        out(asciiView(commands[i]));
        out(TEXT(" aufgerufen ist.\r\n"));
    }
}

// The whole check; the number of faults.
int checkAll() {
    faults = finishCutOffChange(true);
    checkStartup();
    checkInstallationDirectory();
    noteCompression();
    return faults;
}

[[noreturn]] void reportCheck() {
    if (faults == 0) {
        out(TEXT("Prüfung bestanden: der nächste Start von "));
        out(TextView{reinterpret_cast<const uint8_t*>(target), 2});
        out(TEXT(" führt durch die Sperre in "));
        out(asciiView(directory));
        out(".\r\n");
        finish(exitDone);
    }
    out(TEXT("Prüfung nicht bestanden: "));
    number(out, static_cast<uint32_t>(faults));
    out(faults == 1 ? TEXT(" Fehler.\r\n") : TEXT(" Fehler.\r\n"));
    finish(exitFailed);
}

// --- the password -------------------------------------------------------------------------------

// The lock's entry: Backspace begins it again, Enter or the key 31 ends it,
// the 21st key ends it by itself.
constexpr uint16_t keysPerEntry = 21;

// One key of the password from standard input's line (the setup tool's
// rule: CR or LF ends it, a byte 0 is an extended key with the scan code
// after it, Ctrl-Z as the last byte is the end-of-file mark); 13 at its end.
bool lineKey(uint8_t& key, bool& pendingScan, uint8_t& scan) {
    if (pendingScan) {
        pendingScan = false;
        key = scan;
        return true;
    }
    uint8_t byte;
    if (!installerInputByte(byte) || byte == '\r' || byte == '\n') {
        key = 13;
        return true;
    }
    if (byte == 26) {
        uint8_t next;
        if (!installerInputByte(next) || next == '\r' || next == '\n') {
            key = 13;
            return true;
        }
        // Ctrl-Z before more: the key, and the next byte waits.
        key = 26;
        pendingScan = true;
        scan = next;
        return true;
    }
    if (byte == 0) {
        if (!installerInputByte(scan)) return false;
        key = 0;
        pendingScan = true;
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
        err(TEXT("Die Standardeingabe ist keine Tastatur: --password-stdin angeben.\r\n"));
        refuseNothingChanged();
    }
    if (!fromLine)
        out(TEXT("Das Paßwort der Sperre, einmal, wie beim Start (Esc als erste Taste bricht ab):\r\n"));
    bool pendingScan = false;
    uint8_t scan = 0;
    for (;;) {
        if (!fromLine) out(TEXT("Paßwort: "));
        enteredCode.clear();
        uint16_t keys = 0;
        for (;;) {
            uint8_t key;
            bool read = fromLine ? lineKey(key, pendingScan, scan) : readPasswordKey(key);
            if (!read) {
                if (!fromLine) out("\r\n");
                err(TEXT("Die Eingabe endete vor dem Paßwort.\r\n"));
                refuseNothingChanged();
            }
            if (!fromLine && key == 27 && keys == 0) {
                out("\r\n");
                err(TEXT("Abgebrochen mit Esc.\r\n"));
                refuseNothingChanged();
            }
            if (key == 8) break;
            if (key == 13 || key == 31) {
                if (!fromLine) out("\r\n");
                return;
            }
            appendKeyCode(enteredCode, key);
            if (++keys == keysPerEntry) {
                if (!fromLine) out("\r\n");
                return;
            }
        }
        if (!fromLine) out(TEXT("\r\nRücktaste: die Eingabe beginnt von vorn.\r\n"));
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
        error = readBytes(f, pieces, sizeof pieces, got);
        running = crc32Add(running, pieces, got);
        length += got;
    }
    closeRecordFile(f);
    crc = crc32End(running);
    return error == 0;
}

const char* const programs[] = {"VESTRIK.COM", "VSTART.COM"};
PathText releaseNames[2];
bool copyPrograms;

// Whether the release's programs go into the directory: they are there, a
// pair, and the directory does not hold them already.
void decideCopy() {
    copyPrograms = false;
    if (releaseIsDirectory(directory)) return;
    if (!releaseProgram(programs[0], releaseNames[0]) || !releaseProgram(programs[1], releaseNames[1])) return;
    if (!fileExists(releaseNames[0].text) || !fileExists(releaseNames[1].text)) {
        if (!onThePc()) {
            err(releaseNames[fileExists(releaseNames[0].text) ? 1 : 0].text);
            err(TEXT(" fehlt (--programs nennt das Verzeichnis mit VESTRIK.COM und VSTART.COM).\r\n"));
            refuseNothingChanged();
        }
        return;  // VINSTALL.COM alone: the programs must be in the directory
    }
    LockSeal seal;
    bool sealed;
    LockCheck check = LockCheck::wrongSum;
    uint16_t error = readLockSealOfFile(releaseNames[1].text, pieces, sizeof pieces, seal, sealed);
    if (error == 0 && sealed) error = checkLockFile(releaseNames[0].text, seal, pieces, sizeof pieces, check);
    if (error != 0 || !sealed || check != LockCheck::whole) {
        err(asciiView(releaseNames[0].text));
        err(TEXT(" und VSTART.COM daneben gehören nicht zusammen (die Prüfsumme in VSTART.COM\r\n"
                 "paßt nicht): Vestrik neu aus einem Paket kopieren.\r\n"));
        refuseNothingChanged();
    }
    // The same programs in the directory already: nothing to copy.
    uint32_t length[2][2], crc[2][2];
    bool same = enterInstallationDirectory(directory) == 0;
    for (int i = 0; i < 2 && same; ++i)
        same = fileSum(releaseNames[i].text, length[0][i], crc[0][i]) && fileSum(programs[i], length[1][i], crc[1][i]) &&
               length[0][i] == length[1][i] && crc[0][i] == crc[1][i];
    leaveInstallationDirectory();
    copyPrograms = !same;
}

void copyTheRelease() {
    if (!copyPrograms) return;
    if (!exists(directory)) {
        uint16_t error = diskMakeDirectory(directory);
        if (error != 0) fileFailed(directory, error);
    }
    for (int i = 0; i < 2; ++i) {
        char path[96], work[96];
        joinPath(path, sizeof path, directory, programs[i]);
        workName(path, "VNW", work, sizeof work);
        uint16_t error = diskCopyIn(releaseNames[i].text, work);
        if (error == 0 && exists(path)) error = diskDelete(path);
        if (error == 0) error = diskRename(work, path);
        diskFlush();
        if (error != 0) fileFailed(path, error);
    }
    out(TEXT("VESTRIK.COM und VSTART.COM nach "));
    out(asciiView(directory));
    out(TEXT(" kopiert.\r\n"));
}

// --- the install ------------------------------------------------------------------------------------

[[noreturn]] void refuseStartupText(const InstallOutcome& o) {
    err(asciiView(target));
    if (o.line > 0) {
        err(TEXT(", Zeile "));
        number(err, o.line);
    }
    err(": ");
    switch (o.refusal) {
    case Refusal::tooLong: err(TEXT("zu lang")); break;
    case Refusal::bareCarriageReturn:
        err(TEXT("ein CR ohne LF (der FreeDOS-Kernel liest solche Zeilen als eine); mit CR LF speichern"));
        break;
    case Refusal::include: err(TEXT("INCLUDE= holt Zeilen aus einem anderen Block; das folgt ")); err(installerName()); err(TEXT(" nicht")); break;
    case Refusal::submenu: err(TEXT("ein Untermenü (SUBMENU=); das folgt ")); err(installerName()); err(TEXT(" nicht")); break;
    case Refusal::menuNotUnderstood: err(TEXT("ein Menü, das nicht zu verstehen ist")); break;
    case Refusal::noDefaultChoice:
        err(TEXT("ein Bootmenü ohne Vorgabe: mit --menu-choice die Wahl angeben, die bleiben soll"));
        break;
    case Refusal::unknownChoice: err(TEXT("diese Wahl hat das Bootmenü nicht")); break;
    case Refusal::choiceTooLong: err(TEXT("der Name der Wahl ist zu lang")); break;
    case Refusal::none: break;
    }
    err(TEXT(".\r\nVon Hand eintragen, ohne Bootmenü:\r\n    SWITCHES=/N\r\n    INSTALL="));
    err(asciiView(gateProgram));
    err("\r\n");
    refuseNothingChanged();
}

// The start-up file as it must be before anything is written to it.
void refuseUnwritable(const char* path) {
    EntryInfo e;
    diskLookUp(path, e);
    if (e.kind == EntryKind::other) {
        err(asciiView(path));
        err(TEXT(" ist keine Datei.\r\n"));
        refuseNothingChanged();
    }
    if (e.kind == EntryKind::file && (e.attributes & fileAttribute::readOnly) != 0) {
        err(asciiView(path));
        err(TEXT(" ist schreibgeschützt. Erst aufrufen:\r\n    ATTRIB -R "));
        err(asciiView(path));
        err("\r\n");
        refuseNothingChanged();
    }
}

void changeFile(const char* path, ChangePlan plan, bool keepOld, bool dropBackup) {
    ChangeRequest r{};
    r.plan = plan;
    copyPath(r.target, sizeof r.target, path);
    r.keepOld = keepOld;
    r.dropBackup = dropBackup;
    uint16_t error = changeStartupFile(r, textB, textA);
    if (error != 0) {
        err(asciiView(path));
        err(TEXT(": "));
        errorMeaning(err, error);
        err(TEXT(". Der nächste Aufruf von "));
        err(installerName());
        err(TEXT(" beendet die Änderung.\r\n"));
        finish(exitFailed);
    }
}

// The earlier start of the lock out of the start-up batch file.
void takeOutBatchStart() {
    TextView named = startupBatchOf(textB.view(), dialect);
    if (named.length == 0 || named.length > 70) {
        rootPath(batch, sizeof batch, "AUTOEXEC.BAT");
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
    if (e.kind != EntryKind::file || e.size > maxStartupBytes) return;
    bool whole;
    if (diskReadFile(batch, textA.bytes, sizeof textA.bytes, textA.length, whole) != 0 || !whole) return;
    uint8_t taken;
    Refusal refusal;
    takeOutEarlierStart(textA.view(), targetFileName(), textB, taken, refusal);
    if (taken == 0) return;
    if ((e.attributes & fileAttribute::readOnly) != 0) {
        out(TEXT("Hinweis: "));
        out(asciiView(batch));
        out(TEXT(" startet die Sperre auch, ist aber schreibgeschützt: diese Zeilen von Hand entfernen.\r\n"));
        return;
    }
    changeFile(batch, ChangePlan::replace, false, false);
    out(asciiView(batch));
    out(TEXT(": der frühere Start der Sperre ist herausgenommen ("));
    number(out, taken);
    out(taken == 1 ? TEXT(" Zeile als REM).\r\n") : TEXT(" Zeilen als REM).\r\n"));
}

[[noreturn]] void install() {
    finishCutOffChange(false);
    refuseUnwritable(target);
    bool existed = readStartupFile(target, textA);
    InstallRequest request{dialect, asciiView(gateProgram), options.choice.view(), backupFileName(), existed};
    InstallOutcome o;
    composeInstall(textA.view(), request, textB, o);
    if (o.refusal != Refusal::none) refuseStartupText(o);
    if (o.changed && !o.recordCarried && exists(backup)) {
        err(asciiView(backup));
        err(TEXT(" gibt es schon (von einer früheren Installation?): umbenennen oder löschen,\r\ndann "));
        err(installerName());
        err(TEXT(" erneut aufrufen.\r\n"));
        refuseNothingChanged();
    }

    // The installation before the start-up: the lock whole, the data files,
    // the password.
    decideCopy();
    if (!copyPrograms) {
        faults = 0;
        checkInstallationDirectory();
    } else {
        // The programs come from the release; the data files must be there.
        faults = 0;
        if (enterInstallationDirectory(directory) == 0) {
            checkDataFiles();
            leaveInstallationDirectory();
        } else {
            fault(TEXT("Im Verzeichnis "));
            out(asciiView(directory));
            out(TEXT(" ist noch kein Paßwort eingerichtet"));
            runSetupFix();
            endFault();
        }
    }
    if (faults > 0) {
        err(TEXT("Nichts eingetragen.\r\n"));
        finish(exitFailed);
    }
    takePassword();
    bool accepted = passwordAccepted(enteredCode, storedCode);
    forgetSecret(&enteredCode, sizeof enteredCode);
    forgetSecret(&storedCode, sizeof storedCode);
    if (!accepted) {
        err(TEXT("Das ist nicht das Paßwort der Sperre in "));
        err(asciiView(directory));
        err(TEXT(": nichts eingetragen (die Sperre ließe niemanden durch, der es nicht kennt).\r\n"));
        finish(exitRefused);
    }
    copyTheRelease();

    if (!o.changed) {
        out(asciiView(target));
        out(TEXT(" startet die Sperre schon so: nichts geändert.\r\n"));
    } else {
        ChangePlan plan = existed ? planFor(target, dialect) : ChangePlan::create;
        changeFile(target, plan, !o.recordCarried, false);
        out(asciiView(target));
        out(TEXT(": INSTALL="));
        out(asciiView(gateProgram));
        if (o.switchesAdded) out(TEXT(", SWITCHES=/N"));
        if (o.menuFlattened) {
            out(TEXT(", das Bootmenü flach (Wahl "));
            out(o.choice.view());
            out(TEXT(", SET CONFIG="));
            out(o.choice.view());
            out(")");
        }
        if (o.gateLinesReplaced > 0) out(TEXT(", die frühere INSTALL=-Zeile ersetzt"));
        if (o.shellLinesDropped > 0) out(TEXT(", nur die letzte SHELL-Zeile behalten"));
        out(TEXT(" eingetragen"));
        if (existed && !o.recordCarried) {
            out(TEXT("; die Datei davor ist "));
            out(asciiView(backup));
        }
        out(".\r\n");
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
    int removed = 0;
    for (const char* file : names) {
        char path[96];
        joinPath(path, sizeof path, directory, file);
        if (!exists(path)) continue;
        uint16_t error = diskDelete(path);
        if (error != 0) fileFailed(path, error);
        ++removed;
    }
    out(TEXT("Gelöscht in "));
    out(asciiView(directory));
    out(": ");
    number(out, static_cast<uint32_t>(removed));
    out(TEXT(" Dateien (Paßwort, Einstellungen, Sperrzeit, Logbuch).\r\n"));
}

[[noreturn]] void uninstall() {
    finishCutOffChange(false);
    bool there = readStartupFile(target, textA);
    UninstallOutcome u;
    composeUninstall(textA.view(), dialect, textB, u);
    if (u.way == UninstallWay::restoreBackup && !exists(backup)) {
        // The file is the install's, its backup gone: its lines go.
        composeUninstall(textA.view(), dialect, textB, u);
        u.way = UninstallWay::removeLines;
    }
    if (!there || u.way == UninstallWay::notInstalled) {
        out(asciiView(target));
        out(there ? TEXT(" startet die Sperre nicht: nichts geändert.\r\n") : TEXT(" gibt es nicht: nichts geändert.\r\n"));
    } else {
        refuseUnwritable(target);
        if (u.way == UninstallWay::deleteFile) {
            uint16_t error = deleteStartupFile(target);
            if (error != 0) fileFailed(target, error);
            out(asciiView(target));
            out(TEXT(" gelöscht: vor der Installation gab es diese Datei nicht.\r\n"));
        } else if (u.way == UninstallWay::restoreBackup) {
            bool whole;
            uint16_t error = diskReadFile(backup, textB.bytes, sizeof textB.bytes, textB.length, whole);
            if (error != 0) fileFailed(backup, error);
            changeFile(target, planFor(target, dialect), false, true);
            out(asciiView(target));
            out(TEXT(" ist wieder die Datei von vor der Installation (aus "));
            out(backupFileName());
            out(").\r\n");
        } else {
            changeFile(target, planFor(target, dialect), false, false);
            out(asciiView(target));
            out(TEXT(": die Zeilen der Sperre sind herausgenommen"));
            if (u.switchesRemoved) out(TEXT(", das /N von SWITCHES auch"));
            if (u.switchesUnknown) out(TEXT("; SWITCHES=/N bleibt (wer es eintrug, ist nicht bekannt)"));
            out(".\r\n");
            if (u.menuInBackup) {
                out(TEXT("Das Bootmenü ist nicht zurück: es steht in "));
                out(asciiView(backup));
                out(TEXT(" (die Datei vor der Installation).\r\n"));
            }
        }
    }
    if (options.removeFiles) removeDataFiles();
    else {
        out(TEXT("Paßwort, Einstellungen und Logbuch in "));
        out(asciiView(directory));
        out(TEXT(" bleiben (--remove-files löscht sie).\r\n"));
    }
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
    if (!resolveDirectory(options.hasDirectory ? options.directory.text : "\\VESTRIK")) {
        err(TEXT("Das Verzeichnis mit vollem Pfad angeben, etwa C:\\VESTRIK"));
        if (!onThePc()) err(TEXT(" (auf dem Startlaufwerk)"));
        wrongCommandLine(TEXT("."));
    }
    findKernel();
    if (kernel == Kernel::other || kernel == Kernel::old) refuseKernel();
    findStartupFile();
    if (options.uninstall) uninstall();
    if (options.check) {
        checkAll();
        reportCheck();
    }
    install();
}
