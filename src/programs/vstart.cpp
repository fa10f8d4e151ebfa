// VSTART.COM, the start program of the boot gate. The kernel runs it from
// the start-up configuration (INSTALL=C:\VESTRIK\VSTART.COM in CONFIG.SYS
// or FDCONFIG.SYS), before any shell or batch file exists. It makes the
// lock's directory current, proves that VESTRIK.COM there is the lock of
// its own build (length and CRC-32 against the seal it carries,
// lock_seal.h), runs it with the word of start_report.h, and lets the boot
// go on only on that lock's own grant, with the current drive and
// directories as they were (the shell then finds its start-up batch file on
// the boot drive). Anything else (a missing, damaged or foreign lock, a
// refused installation, a run-time error, a lock that ended without its
// word) holds the machine for good: the lock's report stays on the screen,
// and below it this program says why and what to do.
//
// The lock's directory is the one the command tail names
// (INSTALL=C:\VSTART.COM C:\VESTRIK), or else the directory VSTART.COM
// itself was started from, as DOS writes its full name behind the
// environment: the kernel gives INSTALL programs no PATH. `VSTART /?`
// (--help, --version) prints its help and runs nothing; at a DOS prompt
// VSTART otherwise does what it does at boot.
#include "src/base/decimal.h"
#include "src/base/utf8.h"
#include "src/base/version.h"
#include "src/control/help.h"
#include "src/control/lock_seal.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "src/platform/dos/start_report.h"

namespace {

// The lock keeps its stack at the top of its own 64 KiB segment, and so do
// we: one segment of ours stays, the rest goes back to DOS for the lock.
constexpr uint16_t ownParagraphs = 0x1000;
constexpr uint16_t endedNormallyWithZero = 0x0000;  // 4Dh: kind 0, code 0
constexpr char lockName[] = "VESTRIK.COM";

// The seal of the lock this program was built with: the build writes the
// lock's length and CRC-32 here (tools/seal.py). Volatile, so that the
// compiler takes the fields from the image and never the unsealed values.
struct SealRecord {
    uint8_t mark[8];
    uint32_t length;
    uint32_t crc;
};
static_assert(sizeof(SealRecord) == lockSealBytes);
[[gnu::used]] volatile SealRecord ownSeal = {
    {lockSealMark[0], lockSealMark[1], lockSealMark[2], lockSealMark[3], lockSealMark[4], lockSealMark[5],
     lockSealMark[6], lockSealMark[7]},
    unsealedLength,
    0};

uint8_t commandTail[128];
char ownPath[128];
char directory[128];
// The current drive and the current directories of it and of the lock's
// drive, as they were before.
uint8_t bootDrive;
char bootDirectory[68];
char lockDriveDirectory[68];
// The lock is read through this to be checked.
uint8_t readBuffer[16384];
StartReport report;
uint8_t startWord[startWordLength];

// --- the help -----------------------------------------------------------------------

void printOut(TextView text) { writeToHandle(1, text); }

void writeStartHelp() {
    printOut(TEXT(VESTRIK_TITLE " - VSTART, der Start der Sperre beim Hochfahren des PCs\r\n\r\n"
                  "In CONFIG.SYS (unter FreeDOS in FDCONFIG.SYS, wenn es diese Datei gibt):\r\n"
                  "    SWITCHES=/N\r\n"
                  "    INSTALL=C:\\VESTRIK\\VSTART.COM [VERZEICHNIS]\r\n"
                  "VERZEICHNIS ist das der Sperre; ohne Angabe das von VSTART.COM.\r\n\r\n"
                  "VSTART prüft VESTRIK.COM dort Byte für Byte gegen die Prüfsumme, die es\r\n"
                  "in sich trägt, startet die Sperre in ihrem Verzeichnis und läßt den Start\r\n"
                  "nur nach dem richtigen Paßwort weitergehen. Sonst hält es den Rechner an\r\n"
                  "und sagt, warum und was zu tun ist. An der DOS-Eingabeaufforderung\r\n"
                  "aufgerufen, tut es dasselbe.\r\n\r\n"
                  "    VSTART /?          zeigt diese Hilfe (auch --help)\r\n"
                  "    VSTART --version   zeigt die Version\r\n\r\n"));
    printOut(TEXT(VESTRIK_COPYRIGHT "\r\n"));
}

// --- the lock's directory -------------------------------------------------------------

// The first word of the command tail, or else the directory part of
// VSTART.COM's own name, into `directory` without a backslash at its end
// (except a root's); false when neither names one.
bool findLockDirectory(const TextView* words, int count) {
    uint16_t length = 0;
    if (count > 0) {
        // The tail holds at most 127 characters: the word fits.
        for (; length < words[0].length; ++length) directory[length] = static_cast<char>(words[0].data[length]);
    } else {
        uint16_t pathLength = ownProgramPath(ownPath, sizeof ownPath);
        uint16_t cut = pathLength;
        while (cut > 0 && ownPath[cut - 1] != '\\' && ownPath[cut - 1] != ':') --cut;
        if (cut == 0) return false;
        for (; length < cut; ++length) directory[length] = ownPath[length];
    }
    // "C:\VESTRIK\" to "C:\VESTRIK"; "C:\" and "\" stay as they are.
    if (length > 1 && directory[length - 1] == '\\' && directory[length - 2] != ':') --length;
    directory[length] = 0;
    return length > 0;
}

// The drive of the directory (when it names one) and the directory made
// current; false when DOS refuses.
bool enterLockDirectory() {
    bootDrive = currentDrive();
    uint8_t drive = bootDrive;
    if (directory[1] == ':') {
        uint8_t letter = static_cast<uint8_t>(directory[0] & ~0x20);  // upper case
        if (letter < 'A' || letter > 'Z') return false;
        drive = static_cast<uint8_t>(letter - 'A');
    }
    if (!currentDirectory(bootDrive, bootDirectory) || !currentDirectory(drive, lockDriveDirectory)) return false;
    selectDrive(drive);
    if (directory[1] == ':' && directory[2] == 0) return true;  // "C:": that drive's current directory
    return changeCurrentDirectory(directory) == 0;
}

// The current directories and drive as they were.
void leaveLockDirectory() {
    changeCurrentDirectory(lockDriveDirectory);
    selectDrive(bootDrive);
    changeCurrentDirectory(bootDirectory);
}

// --- why the boot is held, and what to do --------------------------------------------

void say(TextView text) { writeThroughBios(text); }
void sayDirectory() { say(asciiView(directory)); }
// The lock's full name: the directory, a backslash unless it ends in one
// or in a drive's colon, and VESTRIK.COM.
void sayLock() {
    TextView d = asciiView(directory);
    sayDirectory();
    if (d.length > 0 && d.data[d.length - 1] != '\\' && d.data[d.length - 1] != ':') say(TEXT("\\"));
    say(asciiView(lockName));
}
void sayNumber(uint16_t n) {
    uint8_t digits[10];
    say(TextView{digits, decimalDigits(n, digits)});
}

// What the owner does about it, each on its own lines after "Abhilfe:".
enum class Remedy : uint8_t { fixStartLine, copyPrograms, runSetup, allowWriting, makeRoom, askForHelp };

void sayRemedy(Remedy remedy) {
    say(TEXT("Abhilfe: von einer anderen Startdiskette starten, dann "));
    switch (remedy) {
    case Remedy::fixStartLine:
        say(TEXT("die INSTALL=-Zeile\r\n         in CONFIG.SYS oder FDCONFIG.SYS berichtigen "
                 "(VSTART /? zeigt sie).\r\n"));
        break;
    case Remedy::copyPrograms:
        say(TEXT("VESTRIK.COM und\r\n         VSTART.COM aus demselben Vestrik-Paket (BIN) "
                 "neu nach "));
        sayDirectory();
        say(TEXT("\r\n         kopieren.\r\n"));
        break;
    case Remedy::runSetup:
        say(TEXT("in "));
        sayDirectory();
        say(TEXT(" VSETUP aufrufen\r\n         (setzt das Paßwort neu) oder die Dateien "
                 "VESTRIK.001 bis .003 zurückkopieren.\r\n"));
        break;
    case Remedy::allowWriting:
        say(TEXT("den Schreibschutz\r\n         aufheben (Diskette) oder ATTRIB -R "));
        sayDirectory();
        say(TEXT("\\*.* aufrufen.\r\n"));
        break;
    case Remedy::makeRoom:
        say(TEXT("auf dem Laufwerk\r\n         von "));
        sayDirectory();
        say(TEXT(" Platz schaffen (etwa LOGBUCH.LOG dort kürzen).\r\n"));
        break;
    case Remedy::askForHelp:
        say(TEXT("die Dateien in\r\n         "));
        sayDirectory();
        say(TEXT(" prüfen; VESTRIK.COM im Verzeichnis aufrufen zeigt den Fehler.\r\n"));
        break;
    }
}

// The boot stops here: the lock's report stays on the screen, the lines
// that say why and what to do follow on lines of their own, and nothing
// typed gets further.
[[noreturn]] void holdTheBoot(Remedy remedy) {
    sayRemedy(remedy);
    // The installer checks the whole installation and names each fault.
    say(TEXT("         VINSTALL --check "));
    sayDirectory();
    say(TEXT(" nennt jeden Fehler der Einrichtung.\r\n"));
    holdMachine();
}

// The first line of every held boot, and "Grund: " to begin the cause.
void beginCause() {
    if (biosCursorColumn() != 0) say(TEXT("\r\n"));
    say(TEXT("Vestrik konnte nicht laufen. Der Start wird angehalten.\r\nGrund: "));
}

// A run-time error of the lock, by its number.
[[noreturn]] void holdAfterRuntimeError(uint8_t code) {
    beginCause();
    Remedy remedy;
    switch (code) {
    case 2:
    case 3:
        say(TEXT("eine Datei der Sperre fehlt in "));
        sayDirectory();
        remedy = Remedy::runSetup;
        break;
    case 5:
        say(TEXT("Datenträger oder Datei schreibgeschützt"));
        remedy = Remedy::allowWriting;
        break;
    case 100:
        say(TEXT("eine Datei der Sperre ist beschädigt (zu kurz)"));
        remedy = Remedy::runSetup;
        break;
    case 101:
        say(TEXT("Datenträger voll oder nicht beschreibbar"));
        remedy = Remedy::makeRoom;
        break;
    case 19:
    case 21:
    case 29:
    case 30:
    case 31:
    case 83:
        say(TEXT("Datenträger schreibgeschützt oder nicht bereit"));
        remedy = Remedy::allowWriting;
        break;
    default:
        say(TEXT("ein Fehler der Sperre"));
        remedy = Remedy::askForHelp;
        break;
    }
    say(TEXT(" (Laufzeitfehler "));
    sayNumber(code);
    say(TEXT(").\r\n"));
    holdTheBoot(remedy);
}

// How the lock ended, as its report and DOS tell it.
[[noreturn]] void holdAfterTheLock(uint16_t how) {
    RunEnd end;
    uint8_t code;
    if (!lockAnswered(report, end, code)) {
        beginCause();
        sayLock();
        say(TEXT(" endete, ohne zu antworten: beschädigt oder\r\n       nicht die Sperre"));
        if ((how >> 8) == 1) say(TEXT(" (abgebrochen mit Strg+C)"));
        if ((how >> 8) == 2) say(TEXT(" (kritischer Fehler)"));
        say(TEXT(".\r\n"));
        holdTheBoot(Remedy::copyPrograms);
    }
    if (end == RunEnd::runtimeError) holdAfterRuntimeError(code);
    beginCause();
    if (end == RunEnd::stopped && code == 2) {
        say(TEXT("die Installation in "));
        sayDirectory();
        say(TEXT(" ist unvollständig: eine der Dateien\r\n       VESTRIK.001, VESTRIK.002, VESTRIK.003 fehlt.\r\n"));
        holdTheBoot(Remedy::runSetup);
    }
    say(TEXT("die Sperre endete ohne Zugang (Status "));
    sayNumber(code);
    say(TEXT(").\r\n"));
    holdTheBoot(Remedy::askForHelp);
}

// --- the lock checked whole -------------------------------------------------------------

// VESTRIK.COM in the current directory is the lock of the seal, or the boot
// is held.
void checkTheLock() {
    LockSeal seal{ownSeal.length, ownSeal.crc};
    if (seal.length == unsealedLength) {
        beginCause();
        say(TEXT("dieses VSTART.COM trägt keine Prüfsumme der Sperre.\r\n"));
        holdTheBoot(Remedy::copyPrograms);
    }
    LockCheck check;
    uint16_t error = checkLockFile(lockName, seal, readBuffer, sizeof readBuffer, check);
    if (error == 0 && check == LockCheck::whole) return;
    beginCause();
    sayLock();
    if (error == 2 || error == 3) {
        say(TEXT(" fehlt.\r\n"));
    } else if (error != 0) {
        say(TEXT(" ist nicht lesbar (Fehler "));
        sayNumber(error);
        say(TEXT(").\r\n"));
    } else {
        say(TEXT(" ist beschädigt oder nicht die Sperre\r\n       zu diesem VSTART.COM "
                 "(Länge oder Prüfsumme falsch).\r\n"));
    }
    holdTheBoot(Remedy::copyPrograms);
}

// A token nobody can know before: the timer now and the lock's check sum.
uint32_t oneTimeToken() {
    uint32_t ticks;
    uint16_t clocks;
    timerReading(ticks, clocks);
    uint32_t token = (ticks << 16 | clocks) ^ (ticks >> 16) ^ ownSeal.crc;
    return token == 0xFFFFFFFFu ? 0x5A5AA5A5u : token;
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    // No break gets this program out, from its first instruction on, nor
    // the lock before it sets its own handlers (it inherits these); a
    // critical error fails the call that met it instead of asking.
    ignoreBreaksFromNowOn();
    installCriticalErrorHandler();
    uint8_t breakChecking = setBreakChecking(0);

    TextView words[2];
    int count = splitCommandTail(commandTail, copyCommandTail(commandTail), words, 2);
    CommandRequest request = commandRequest(count, words);
    if (request != CommandRequest::runLock) {
        if (request == CommandRequest::showHelp) writeStartHelp();
        else writeVersion(printOut);
        setBreakChecking(breakChecking);
        endProgram(0);
    }

    if (!findLockDirectory(words, count)) {
        beginCause();
        say(TEXT("VSTART weiß nicht, in welchem Verzeichnis die Sperre liegt.\r\n"));
        holdTheBoot(Remedy::fixStartLine);
    }
    if (!enterLockDirectory()) {
        beginCause();
        say(TEXT("das Verzeichnis "));
        sayDirectory();
        say(TEXT(" gibt es nicht.\r\n"));
        holdTheBoot(Remedy::fixStartLine);
    }
    checkTheLock();
    uint16_t error = keepMemory(ownParagraphs);
    uint16_t how = 0xFFFF;
    uint32_t token = oneTimeToken();
    report = StartReport{token, 0, 0, 0};
    makeStartWord(report, token, startWord);
    if (error == 0) error = runProgram(lockName, startWord, startWordLength, how);
    if (error != 0) {
        beginCause();
        sayLock();
        say(TEXT(" konnte nicht gestartet werden (DOS-Fehler "));
        sayNumber(error);
        say(error == 8 ? TEXT(": zu wenig Speicher).\r\n") : TEXT(").\r\n"));
        holdTheBoot(Remedy::askForHelp);
    }
    RunEnd end;
    uint8_t code;
    if (how != endedNormallyWithZero || !lockAnswered(report, end, code) || end != RunEnd::granted || code != 0)
        holdAfterTheLock(how);

    // The lock's own grant: the boot goes on as it was.
    leaveLockDirectory();
    setBreakChecking(breakChecking);
    endProgram(0);
}
