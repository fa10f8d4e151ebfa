// VSETUP.COM: the start-up code hands over to the configuration tool, with
// the break keys taken for the run (put back on its way out), DOS's
// critical errors (a write-protected or missing disk) answered as errors
// of the call, and the command tail kept for its arguments.
#include "src/platform/dos/machine.h"
#include "tools/setup/port_dos.h"
#include "tools/setup/setup_port.h"

extern "C" [[noreturn]] void comMain() {
    takeBreakKeys();
    installCriticalErrorHandler();
    keepSetupCommandTail();
    setupMain();
}
