// VINSTALL.COM: the installer on the PC itself. No break ends it half way
// through a change (Ctrl-C and Ctrl-Break are ignored from the start, and
// the password is read through the BIOS, where they are keys); a critical
// error (a write-protected or missing disk) fails the call that met it.
#include "src/platform/dos/dos.h"
#include "src/platform/dos/machine.h"
#include "tools/install/installer.h"
#include "tools/setup/port_dos.h"

extern "C" [[noreturn]] void comMain() {
    ignoreBreaksFromNowOn();
    installCriticalErrorHandler();
    keepSetupCommandTail();
    installerMain();
}
