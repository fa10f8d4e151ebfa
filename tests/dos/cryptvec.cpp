// CRYPTVEC.COM, a test program: the password hash over the vectors of
// CRYPTO.IN in the current directory, results in CRYPTO.OUT (see
// tests/shared/crypto_report.h).
#include "src/platform/system.h"
#include "tests/shared/crypto_report.h"

extern "C" [[noreturn]] void comMain() {
    runCryptoReport();
    exitProgram(0);
}
