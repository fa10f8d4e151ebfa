// VINSTALL.COM's port: the PC's own disks through DOS, named by their DOS
// paths; the release beside VINSTALL.COM (DOS writes its full name behind
// the environment); the boot drive (3305h) and the kernel (3000h); the
// password keys from the keyboard BIOS, as the lock reads them; the
// command line, standard input and output through the configuration
// tool's DOS port.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "tools/install/install_port.h"
#include "tools/install/port_files.h"
#include "tools/install/startup_change.h"
#include "tools/install/startup_rules.h"
#include "tools/setup/setup_port.h"

namespace {

uint16_t carryError(const Registers& r) { return r.carry ? r.ax : 0; }

// The current drive and its directory, and the directory of the drive
// entered, as they were before enterInstallationDirectory.
uint8_t driveBefore;
char directoryBefore[68];
char enteredDriveBefore[68];
bool entered;

// The directory VINSTALL.COM was started from, "C:\FREEDOS\BIN".
char ownDirectory[80];

void findOwnDirectory() {
    if (ownDirectory[0] != 0) return;
    uint16_t n = ownProgramPath(ownDirectory, sizeof ownDirectory);
    n = directoryLength(TextView{reinterpret_cast<const uint8_t*>(ownDirectory), n});
    ownDirectory[n] = 0;
    for (uint16_t i = 0; i < n; ++i)
        if (ownDirectory[i] >= 'a' && ownDirectory[i] <= 'z') ownDirectory[i] = static_cast<char>(ownDirectory[i] - 32);
}

}  // namespace

// --- the disk --------------------------------------------------------------------------

void diskLookUp(const char* path, EntryInfo& info) { lookUpEntry(path, info); }

uint16_t diskReadFile(const char* path, uint8_t* buffer, uint16_t room, uint16_t& length, bool& whole) {
    return readWholeFile(path, buffer, room, length, whole);
}

// The system's files commit a written file (68h) before they close it.
uint16_t diskWriteFile(const char* path, TextView bytes) { return writeWholeFile(path, bytes); }

// 56h renames only to a free name.
uint16_t diskRename(const char* from, const char* to) {
    Registers r{};
    r.ax = 0x5600;
    r.dx = nearAddress(from);
    r.di = nearAddress(to);  // ES:DI, ES being our segment
    intcall(0x21, r);
    return carryError(r);
}

uint16_t diskDelete(const char* path) { return deleteFile(path); }

void diskFlush() {
    Registers r{};
    r.ax = 0x0D00;
    intcall(0x21, r);
}

uint16_t diskMakeDirectory(const char* path) {
    Registers r{};
    r.ax = 0x3900;
    r.dx = nearAddress(path);
    intcall(0x21, r);
    return carryError(r);
}

// 36h: AX sectors per cluster (FFFFh: no such drive), BX free clusters, CX
// bytes per sector.
uint16_t diskFreeSpace(uint8_t drive, uint32_t& freeBytes, uint32_t& clusterBytes) {
    Registers r{};
    r.ax = 0x3600;
    r.dx = static_cast<uint16_t>(drive - 'A' + 1);
    intcall(0x21, r);
    if (r.ax == 0xFFFF) return dosError::invalidDrive;
    clusterBytes = static_cast<uint32_t>(r.ax) * r.cx;
    freeBytes = clusterBytes * r.bx;
    return 0;
}

uint16_t diskCopyIn(const char* native, const char* path, uint8_t* block, uint16_t room) {
    return copyWholeFile(native, path, block, room);
}

// --- the installation's directory ------------------------------------------------------

uint16_t enterInstallationDirectory(const char* path) {
    uint8_t drive = static_cast<uint8_t>(path[0] - 'A');
    driveBefore = currentDrive();
    if (!currentDirectory(driveBefore, directoryBefore) || !currentDirectory(drive, enteredDriveBefore))
        return dosError::invalidDrive;
    selectDrive(drive);
    uint16_t error = changeCurrentDirectory(path);
    if (error != 0) {
        selectDrive(driveBefore);
        return error;
    }
    entered = true;
    return 0;
}

void leaveInstallationDirectory() {
    if (!entered) return;
    entered = false;
    changeCurrentDirectory(enteredDriveBefore);
    selectDrive(driveBefore);
    changeCurrentDirectory(directoryBefore);
}

// --- the release ---------------------------------------------------------------------------

bool releaseProgram(const char* program, char* native, uint16_t room) {
    findOwnDirectory();
    native[0] = 0;
    if (ownDirectory[0] == 0) return false;
    joinPath(ownDirectory, program, native, room);
    return true;
}

bool releaseIsDirectory(const char* path) {
    findOwnDirectory();
    return samePath(asciiView(ownDirectory), asciiView(path));
}

// --- the PC --------------------------------------------------------------------------------

uint8_t bootDrive() {
    Registers r{};
    r.ax = 0x3305;
    intcall(0x21, r);
    uint8_t drive = static_cast<uint8_t>(r.dx & 0xFF);  // 1 is A:
    return static_cast<uint8_t>(drive >= 1 && drive <= 26 ? 'A' + drive - 1 : 'C');
}

void useBootDrive(uint8_t) {}

// 3000h: AL the major version, AH the minor one, BH the OEM number.
KernelAnswer runningKernel() {
    Registers r{};
    r.ax = 0x3000;
    intcall(0x21, r);
    return KernelAnswer{true, static_cast<uint8_t>(r.bx >> 8), static_cast<uint8_t>(r.ax & 0xFF),
                        static_cast<uint8_t>(r.ax >> 8)};
}

// --- the person at the keyboard ----------------------------------------------------------------

bool readPasswordKey(uint8_t& key) {
    key = readKeyboardKey();
    return true;
}
void takePasswordKeys() {}
bool installerInputIsKeyboard() { return inputIsTerminal(); }
bool installerInputByte(uint8_t& byte) { return readInputByte(byte); }
int installerInputCharacter(uint8_t lead) { return inputCharacter(lead); }

void installerOut(TextView text) { printOut(text); }
void installerError(TextView text) { printError(text); }

TextView installerName() { return TEXT("VINSTALL"); }
bool onThePc() { return true; }
TextView installerHelpOfThePlatform() { return TextView{nullptr, 0}; }

void installerExit(uint8_t code) {
    leaveInstallationDirectory();
    endProgram(code);
}
