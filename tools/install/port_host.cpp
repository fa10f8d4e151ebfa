// vestrik-install's Linux port beyond its disk (port_disk_host.cpp): the
// command line, standard input and output and the password keys through
// the configuration tool's Linux port (the terminal read raw and decoded
// as the lock's keyboard, UTF-8 for code page 437), and the end of the run
// with the terminal given back.
#include "tools/install/install_port.h"
#include "tools/install/port_host.h"
#include "tools/setup/port_host.h"
#include "tools/setup/setup_port.h"

namespace {
uint8_t letter = 'C';
}  // namespace

void installerArguments(int argc, char** argv) { setupArguments(argc, argv); }
void installerOut(TextView text) { printOut(text); }
void installerError(TextView text) { printError(text); }

bool readPasswordKey(uint8_t& key) { return readSecretKey(key); }
void takePasswordKeys() { takeSecretKeys(); }
bool installerInputIsKeyboard() { return inputIsTerminal(); }
bool installerInputByte(uint8_t& byte) { return readInputByte(byte); }
int installerInputCharacter(uint8_t lead) { return inputCharacter(lead); }

TextView installerName() { return TEXT("vestrik-install"); }
bool onThePc() { return false; }
TextView installerHelpOfThePlatform() {
    return TEXT("  --root VERZ. | --image DATEI[@@OFFSET]   die DOS-Platte: ein Verzeichnis\r\n"
                "                     oder ein Abbild (mtools; OFFSET: die Partition)\r\n"
                "  --programs VERZ.   VESTRIK.COM und VSTART.COM (sonst müssen sie schon im\r\n"
                "                     VERZEICHNIS sein)\r\n");
}

uint8_t bootDrive() { return letter; }
void useBootDrive(uint8_t drive) {
    letter = drive;
    setBootDriveLetter(drive);
}
// The disk is not the running PC's: the installer looks at its files.
KernelAnswer runningKernel() { return KernelAnswer{false, 0, 0, 0}; }

void installerExit(uint8_t code) { setupExit(code); }
