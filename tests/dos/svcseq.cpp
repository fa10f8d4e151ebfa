// SVCSEQ.COM, a test program: the service sequence of tests/shared in the
// current directory (see service_sequence.h).
#include "src/platform/system.h"
#include "tests/shared/service_sequence.h"

extern "C" [[noreturn]] void comMain() {
    runServiceSequence('\\');
    exitProgram(0);
}
