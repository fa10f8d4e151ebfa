// VSTART.COM, the start program of the boot gate. The kernel runs it from
// the start-up configuration (INSTALL=C:\VESTRIK\VSTART.COM in CONFIG.SYS
// or FDCONFIG.SYS), before any shell or batch file exists. It makes the
// lock's directory current, runs VESTRIK.COM there and lets the boot go on
// only when the lock ended normally with exit code 0, with the current
// drive and directories as they were (the shell then finds its start-up
// batch file on the boot drive); any other end (a
// refused installation, a run-time error, an end by Ctrl-C or by a critical
// error, a lock that could not be started) holds the machine for good with
// the lock's report and a line of its own on the screen.
//
// The lock's directory is the one the command tail names
// (INSTALL=C:\VSTART.COM C:\VESTRIK), or else the directory VSTART.COM
// itself was started from, as DOS writes its full name behind the
// environment: the kernel gives INSTALL programs no PATH.
#include "src/base/utf8.h"
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"

namespace {

// The lock keeps its stack at the top of its own 64 KiB segment, and so do
// we: one segment of ours stays, the rest goes back to DOS for the lock.
constexpr uint16_t ownParagraphs = 0x1000;
constexpr uint16_t endedNormallyWithZero = 0x0000;  // 4Dh: kind 0, code 0

uint8_t commandTail[128];
char ownPath[128];
char directory[128];
// The current drive and the current directories of it and of the lock's
// drive, as they were before.
uint8_t bootDrive;
char bootDirectory[68];
char lockDriveDirectory[68];

// The first word of the command tail, or else the directory part of
// VSTART.COM's own name, into `directory` without a backslash at its end
// (except a root's); false when neither names one.
bool findLockDirectory() {
    TextView first;
    uint16_t length = 0;
    if (splitCommandTail(commandTail, copyCommandTail(commandTail), &first, 1) > 0) {
        // The tail holds at most 127 characters: the word fits.
        for (; length < first.length; ++length) directory[length] = static_cast<char>(first.data[length]);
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

// The boot stops here: the lock's report stays on the screen, this line
// follows on a line of its own, and nothing typed gets further.
[[noreturn]] void stopTheBoot() {
    if (biosCursorColumn() != 0) writeThroughBios(TEXT("\r\n"));
    writeThroughBios(TEXT("Vestrik konnte nicht laufen. Der Start wird angehalten.\r\n"));
    holdMachine();
}

}  // namespace

extern "C" [[noreturn]] void comMain() {
    // No break gets this program out, from its first instruction on, nor
    // the lock before it sets its own handlers (it inherits these); a
    // critical error fails the call that met it instead of asking.
    ignoreBreaksFromNowOn();
    installCriticalErrorHandler();
    uint8_t breakChecking = setBreakChecking(0);

    uint16_t how = 0xFFFF;
    if (!findLockDirectory() || !enterLockDirectory()) stopTheBoot();
    if (keepMemory(ownParagraphs) != 0) stopTheBoot();
    if (runProgram("VESTRIK.COM", how) != 0 || how != endedNormallyWithZero) stopTheBoot();

    // The right password: the boot goes on as it was.
    leaveLockDirectory();
    setBreakChecking(breakChecking);
    endProgram(0);
}
