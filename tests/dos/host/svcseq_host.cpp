// svcseq-host, a host test helper: the service sequence of tests/shared in
// the directory named by its argument, with the host's files.
#include <unistd.h>

#include <cstdio>

#include "tests/shared/service_sequence.h"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: svcseq-host DIRECTORY\n");
        return 2;
    }
    runServiceSequence('/');
    return 0;
}
