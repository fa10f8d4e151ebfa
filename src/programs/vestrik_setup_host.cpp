// vestrik-setup: the configuration tool as a Linux program. The terminal
// is given back as it was found on every way out (at exit and at every
// signal that ends the tool), then the tool runs over its Linux port.
#include "src/platform/host/terminal_modes.h"
#include "tools/setup/port_host.h"
#include "tools/setup/setup_port.h"

int main(int argc, char** argv) {
    setupArguments(argc, argv);
    restoreTerminalOnEveryEnd();
    setupMain();
}
