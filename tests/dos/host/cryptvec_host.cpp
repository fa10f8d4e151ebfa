// cryptvec-host, a host test helper: the password hash over the vectors of
// CRYPTO.IN in the directory named by its argument, as CRYPTVEC.COM does on
// DOS (tests/shared/crypto_report.h).
#include <unistd.h>

#include <cstdio>

#include "tests/shared/crypto_report.h"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: cryptvec-host DIRECTORY\n");
        return 2;
    }
    runCryptoReport();
    return 0;
}
